// SPDX-License-Identifier: MIT
// Layout and scaling: the screen as the largest 4:3 picture the stage holds,
// placed on whole device pixels, each frame drawn onto the canvas with hard
// pixel edges, and full screen.
//
// Scaling, by how many device pixels a screen column gets:
// - two or more, and the room's width within NEAREST_CUT of a whole
//   multiple: the width is cut to that multiple (even columns), and the
//   canvas holds the 640x350 screen itself, scaled by the browser with
//   nearest-neighbour sampling: every device pixel is one of the 16 colours;
// - otherwise (most laptops at a ratio of 1 to 1.5, and a room between two
//   multiples, which a cut would leave a third black): sharp bilinear. The canvas
//   holds one device pixel per canvas pixel; a frame is first scaled up by
//   whole multiples across and down (nearest) to at least twice the
//   canvas's size (PRESCALE_MAX at most), then down to it with bilinear
//   filtering, so blending stays in a band about half a device pixel wide
//   at each edge between screen pixels.
//   Plain bilinear scaling of the 640x350 screen smears every edge over two
//   device pixels and more.
import { WIDTH, HEIGHT } from './explorer.js';

const SHOWN_HEIGHT = 480; // the 4:3 shape of the monitors the screen was made for
// The share of the room's width a cut to a whole multiple may leave unused.
const NEAREST_CUT = 0.04;
// The prescaled frame's longest side: its memory stays some 60 MB at most.
const PRESCALE_MAX = 4096;

// The browser lays boxes out in 1/64 CSS pixel: a canvas whose CSS size in
// those units is not its size in device pixels is scaled once more by the
// compositor, which blurs every edge (at a ratio of 1.5, 656 device pixels
// are 437.33 CSS pixels). A size a few device pixels away that is exact, in
// the direction `toward`, or the size itself when none is near.
function exactUnits(device, ratio) {
  const units = device * 64 / ratio;
  return Math.abs(units - Math.round(units)) < 1e-6;
}
function onLayoutUnits(device, ratio, toward) {
  for (let d = 0; d <= 4; ++d) if (exactUnits(device + toward * d, ratio)) return device + toward * d;
  return device;
}

export function installLayout(canvas, stage, app) {
  const context = canvas.getContext('2d', { alpha: false });
  // The last frame as it came, the one every redraw scales from.
  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = frame.getContext('2d', { alpha: false });
  // The whole-multiple prescale of sharp bilinear.
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d', { alpha: false });
  let sharpBilinear = false;

  function draw() {
    if (!sharpBilinear) {
      context.drawImage(frame, 0, 0);
      return;
    }
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(frame, 0, 0, prescaled.width, prescaled.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low'; // bilinear, no mipmaps
    context.drawImage(prescaled, 0, 0, canvas.width, canvas.height);
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth, h = stage.clientHeight;
    let deviceW = Math.floor(Math.min(w, h * WIDTH / SHOWN_HEIGHT) * ratio);
    const across = Math.floor(deviceW / WIDTH);
    sharpBilinear = across < 2 || across * WIDTH < deviceW * (1 - NEAREST_CUT);
    if (!sharpBilinear) deviceW = across * WIDTH;
    let deviceH = Math.round(deviceW * SHOWN_HEIGHT / WIDTH);
    if (sharpBilinear) [deviceW, deviceH] = [onLayoutUnits(deviceW, ratio, -1), onLayoutUnits(deviceH, ratio, -1)];
    const [canvasW, canvasH] = sharpBilinear ? [Math.max(deviceW, 1), Math.max(deviceH, 1)] : [WIDTH, HEIGHT];
    if (canvas.width !== canvasW || canvas.height !== canvasH) {
      canvas.width = canvasW; // clears the canvas: drawn again below
      canvas.height = canvasH;
    }
    if (sharpBilinear) {
      const multiple = (size, of) => of * Math.max(1, Math.min(Math.ceil(4 * size / of), Math.floor(PRESCALE_MAX / of)));
      prescaled.width = multiple(canvasW, WIDTH);
      prescaled.height = multiple(canvasH, HEIGHT);
    }
    canvas.classList.toggle('sharp', !sharpBilinear);
    const cssW = deviceW / ratio, cssH = deviceH / ratio;
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    // Centred in the stage, its corner on a device pixel: a canvas that
    // straddles device pixels is filtered once more by the browser.
    const origin = stage.getBoundingClientRect();
    const snap = (v) => {
      const device = Math.round(v * ratio);
      for (let d = 0; d <= 4; ++d) {
        for (const n of [device - d, device + d]) if (exactUnits(n, ratio)) return n / ratio;
      }
      return device / ratio;
    };
    canvas.style.left = snap(origin.left + (w - cssW) / 2) - origin.left + 'px';
    canvas.style.top = snap(origin.top + (h - cssH) / 2) - origin.top + 'px';
    draw();
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  // ---- Full screen: the screen, the keys and the bar ----
  const fullscreenButton = document.getElementById('fullscreen');
  const fullscreenApi = !!(app.requestFullscreen && document.fullscreenEnabled);
  const isFull = () => !!document.fullscreenElement || document.body.classList.contains('fill');
  function label() { fullscreenButton.textContent = isFull() ? 'Leave full screen' : 'Full screen'; }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.body.classList.contains('fill')) document.body.classList.remove('fill');
    else if (fullscreenApi) app.requestFullscreen().catch(() => { document.body.classList.add('fill'); label(); });
    else document.body.classList.add('fill');
    label();
  }
  fullscreenButton.addEventListener('click', (e) => {
    toggleFullscreen();
    if (e.detail > 0) canvas.focus({ preventScroll: true });
  });
  document.addEventListener('fullscreenchange', label);

  // A frame (ImageData of the 640x350 screen) onto the canvas. It is copied
  // at once (the bytes it views belong to the module) and scaled at the
  // browser's next paint: frames that come faster are scaled once, and a
  // hidden tab scales none.
  let drawPending = false;
  return {
    refit: fit,
    show(image) {
      frameContext.putImageData(image, 0, 0);
      if (drawPending) return;
      drawPending = true;
      requestAnimationFrame(() => {
        drawPending = false;
        draw();
      });
    },
  };
}
