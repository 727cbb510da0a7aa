// SPDX-License-Identifier: MIT
// Layout and scaling: the screen as the largest 4:3 picture the stage holds,
// each frame drawn onto the canvas, and full screen.
import { WIDTH } from './explorer.js';

const SHOWN_HEIGHT = 480; // the 4:3 shape of the monitors the screen was made for

export function installLayout(canvas, stage) {
  const context = canvas.getContext('2d', { alpha: false });

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth, h = stage.clientHeight;
    let cssW = Math.min(w, h * WIDTH / SHOWN_HEIGHT);
    // At twice the screen's width or more, whole multiples across keep the
    // columns even, and the pixels are drawn sharp.
    const across = Math.floor(cssW * ratio / WIDTH);
    const sharp = across >= 2;
    if (sharp) cssW = across * WIDTH / ratio;
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssW * SHOWN_HEIGHT / WIDTH + 'px';
    canvas.classList.toggle('sharp', sharp);
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  // ---- Full screen ----
  const fullscreenApi = !!(stage.requestFullscreen && document.fullscreenEnabled);
  function toggleFullscreen() {
    if (fullscreenApi) {
      if (document.fullscreenElement) document.exitFullscreen();
      else stage.requestFullscreen().catch(() => document.body.classList.add('fill'));
    } else {
      document.body.classList.toggle('fill');
    }
    canvas.focus({ preventScroll: true });
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('leave-fill').addEventListener('click', () => {
    document.body.classList.remove('fill');
    fit();
  });

  // A frame (ImageData of the 640x350 screen) onto the canvas.
  return { show(frame) { context.putImageData(frame, 0, 0); } };
}
