// One display for the whole run: the caller's DISPLAY, else a private Xvfb stopped at the end.
import type { TestProject } from 'vitest/node';

import { startDisplay } from './lib/display.mjs';

declare module 'vitest' {
  export interface ProvidedContext {
    display: string;
  }
}

export default async function setup(project: TestProject) {
  const display = await startDisplay();
  project.provide('display', display.display);
  return display.stop;
}
