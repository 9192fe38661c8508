import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import { describeLoop, findImportLoops } from './import-loops.mjs';

const webRoot = join(dirname(fileURLToPath(import.meta.url)), '..');

const fixtureRoot = mkdtempSync(join(tmpdir(), 'import-loops-'));
afterAll(() => rmSync(fixtureRoot, { recursive: true, force: true }));

function fixture(name: string, files: Record<string, string>): string {
  const root = join(fixtureRoot, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

describe('folder-level import loops', () => {
  it('finds none in the page side', () => {
    expect(findImportLoops(webRoot).map(describeLoop)).toEqual([]);
  });

  it('reports a loop added on purpose, with the imports that make it', () => {
    const root = fixture('loop', {
      'frame/clock.ts': "import { lowStock } from '../inventory/stock';\nexport const now = () => lowStock;\n",
      'inventory/stock.ts': "import type { Clock } from '../frame/types';\nexport const lowStock = 1;\n",
      'frame/types.ts': 'export type Clock = () => number;\n',
      'app/main.ts': "import { now } from '../frame/clock';\nnow();\n",
    });
    const loops = findImportLoops(root);
    expect(loops.map((loop) => [loop.level, loop.path])).toEqual([
      ['folder', ['frame', 'inventory', 'frame']],
      ['feature', ['frame', 'inventory', 'frame']],
    ]);
    expect(loops[0].imports).toEqual(['frame/clock.ts → inventory/stock.ts', 'inventory/stock.ts → frame/types.ts']);
  });

  it('sees a loop between two subfolders of one feature only folder by folder, and one through subfolders of two features only feature by feature', () => {
    const root = fixture('levels', {
      'roasting/session/engine.ts': "export { mark } from '../events/marks';\n",
      'roasting/events/marks.ts': "import type { View } from '../session/view';\nexport const mark = (v: View) => v;\n",
      'roasting/session/view.ts': 'export type View = number;\n',
      'roasting/live/screen.ts': "export { link } from '../../machines/connect';\n",
      'machines/connect.ts': "import { Engine } from '../roasting/session/engine';\nexport const link = Engine;\n",
    });
    const loops = findImportLoops(root).map((loop) => [loop.level, loop.path]);
    expect(loops).toEqual([
      ['folder', ['roasting/events', 'roasting/session', 'roasting/events']],
      ['feature', ['machines', 'roasting', 'machines']],
    ]);
  });

  it('counts a testing folder as part of the folder it serves', () => {
    const root = fixture('testing', {
      'roaster/poller.ts': 'export const poll = 1;\n',
      'roaster/poller.test.ts': "import { fake } from './testing/fake';\nvoid fake;\n",
      'roaster/testing/fake.ts': "import { poll } from '../poller';\nexport const fake = poll;\n",
    });
    expect(findImportLoops(root)).toEqual([]);
  });
});
