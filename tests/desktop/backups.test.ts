// Roast backups written and read through the window land in the user's data folder and stay confined to it.
import { existsSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import { basename, dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { invoke, invokeOk, openWindow } from './lib/desktop.mjs';

let win: Awaited<ReturnType<typeof openWindow>>;
let folder: string;

beforeAll(async () => {
  win = await openWindow({ display: inject('display') });
  folder = join(win.dataHome, 'CremaLog', 'backups');
});

afterAll(async () => {
  await win?.close();
});

const logData = JSON.stringify({ id: 'log-7', bean_name: '에티오피아 예가체프', temperature_data: [{ time: 0, bt: 200.5 }] });

describe('local backups through the window', () => {
  it('saves, lists, reads and deletes a backup file under XDG_DATA_HOME/CremaLog/backups', async () => {
    expect(await invokeOk(win.session, 'get_backup_directory')).toBe(folder);

    const path: string = await invokeOk(win.session, 'save_local_backup', { logId: 'log-7', logData });
    expect(dirname(path)).toBe(folder);
    expect(basename(path)).toMatch(/^log-7_\d{8}_\d{6}\.json$/);
    expect(await readFile(path, 'utf8')).toBe(logData);

    expect(await invokeOk(win.session, 'list_local_backups')).toEqual([path]);
    expect(await invokeOk(win.session, 'read_local_backup', { filepath: path })).toBe(logData);

    expect(await invokeOk(win.session, 'delete_local_backup', { filepath: path })).toBeNull();
    expect(existsSync(path)).toBe(false);
    expect(await invokeOk(win.session, 'list_local_backups')).toEqual([]);
  });

  it.each([
    ['a file beside the data folder', () => join(win.home, 'private.json')],
    ['a path climbing out of the backup folder', () => join(folder, '..', '..', '..', 'home', 'private.json')],
  ])('refuses to read or delete %s', async (_name, outside) => {
    const target = join(win.home, 'private.json');
    await writeFile(target, '{"secret":true}');
    const read = await invoke(win.session, 'read_local_backup', { filepath: outside() });
    expect(read.ok === false && read.error).toMatch(/^백업 파일 열기 실패: /);
    const removed = await invoke(win.session, 'delete_local_backup', { filepath: outside() });
    expect(removed.ok === false && removed.error).toMatch(/^백업 파일 삭제 실패: /);
    expect(await readFile(target, 'utf8')).toBe('{"secret":true}');
  });
});
