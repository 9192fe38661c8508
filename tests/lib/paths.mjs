// @ts-check
// Where the repository and the build under test are: CREMA_BUILD_DIR, else build/ at the repository root.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url)).replace(/\/$/, '');

export const buildDir = () => resolve(process.env.CREMA_BUILD_DIR ?? join(repoRoot, 'build'));

/** @param {string} name */
export const binPath = (name) => join(buildDir(), 'bin', name);

// CREMA_ROASTER_SIM names another build of the simulator.
export function simBinary() {
  const fromEnv = process.env.CREMA_ROASTER_SIM;
  return fromEnv && existsSync(fromEnv) ? fromEnv : binPath('roaster-sim');
}
