// SPDX-License-Identifier: MIT
// What the page puts on `window` (main.js), for TypeScript's checker
// (tests/web/tsconfig.json): the API the browser tests and a curious user
// call.
interface Window {
  egabrot: {
    state(): any;
    screen(): Uint8Array;
    whenSettled(): Promise<void>;
    play(script: string): Promise<void>;
    record(): string;
    link(): Promise<string>;
    viewLink(): Promise<string>;
    screenshot(): Blob;
    readonly speed: string;
    setSpeed(name: string): boolean;
    movie(): Promise<Blob>;
    readonly firstFrameMs: number | null;
    readonly pointsShown: number;
    readonly offlineReady: boolean;
    readonly workers: { ready: number; chunks: number; shared: boolean };
  };
}
