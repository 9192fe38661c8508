// The page's export and backup code inside the real window: a record export lands in the Downloads folder of
// the window's HOME and the saved-to message names it; a roast backup becomes a file the host lists.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { buildExportHarness, MOUNT_SCRIPT } from '../browser/lib/export-harness';
import { invokeOk, openWindow } from './lib/desktop.mjs';

let win: Awaited<ReturnType<typeof openWindow>>;

beforeAll(async () => {
  const harness = buildExportHarness();
  win = await openWindow({ display: inject('display') });
  // Without the stylesheet: it only carries the PDF font, and no PDF is made here.
  await win.session.run(MOUNT_SCRIPT, [harness.script, '', 3]);
  // The saved-to message is a window.alert; keep its text instead of blocking the page.
  await win.session.run('window.__alerts = []; window.alert = (text) => window.__alerts.push(String(text));');
}, 180_000);

afterAll(async () => {
  await win?.close();
});

// The page draws after it is mounted: wait for the element before clicking it.
async function click(selector: string): Promise<void> {
  for (let i = 0; i < 100; i++) {
    const found: boolean = await win.session.run(
      'const el = document.querySelector(args[0]); if (el) el.click(); return Boolean(el);',
      [selector],
    );
    if (found) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${selector} never appeared`);
}

async function alerts(): Promise<string[]> {
  for (let i = 0; i < 100; i++) {
    const texts: string[] = await win.session.run('return window.__alerts;');
    if (texts.length) return texts;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return [];
}

describe('exports and backups in the window', () => {
  it('saves a record CSV into ~/Downloads and reports the path', async () => {
    await click('input[aria-label="all"]');
    await click('.export-menu button[aria-haspopup=menu]');
    await click('[role=menuitem]');
    expect(await alerts()).toEqual(['다운로드 폴더에 저장했습니다: Downloads/납품기록.csv']);
    const text = await readFile(join(win.home, 'Downloads', '납품기록.csv'), 'utf8');
    expect(text.startsWith('\uFEFF"납품일","거래처","제품","중량(g)","메모"\n')).toBe(true);
    expect(text.split('\n')).toHaveLength(4);
  });

  it('writes a roast backup the host lists, holding exactly the record', async () => {
    const logData = JSON.stringify({ id: 'log-42', bean_name: '에티오피아 예가체프', temperature_data: [{ time: 0, bt: 201.5 }] });
    const path: string = await win.session.run('return await window.cremaExportHarness.saveLocalBackup(args[0], args[1]);', ['log-42', logData]);
    expect(path).toMatch(/\/CremaLog\/backups\/log-42_\d{8}_\d{6}\.json$/);
    expect(await invokeOk(win.session, 'list_local_backups')).toContain(path);
    expect(await readFile(path, 'utf8')).toBe(logData);
  });
});
