import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { BACKUP_DB_NAME, BACKUP_STORE, backupLogId, NO_INDEXED_DB, saveLocalBackup, type BrowserBackupRecord } from './local-backup';

const at = new Date('2025-03-01T05:25:30.000Z');
const logData = JSON.stringify({ id: 'log-1', bean_name: '케냐 AA' });

function readAll(factory: IDBFactory): Promise<BrowserBackupRecord[]> {
  return new Promise((resolve, reject) => {
    const open = factory.open(BACKUP_DB_NAME, 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const request = open.result.transaction(BACKUP_STORE).objectStore(BACKUP_STORE).getAll();
      request.onsuccess = () => {
        open.result.close();
        resolve(request.result as BrowserBackupRecord[]);
      };
      request.onerror = () => reject(request.error);
    };
  });
}

describe('saveLocalBackup', () => {
  it('in the desktop host calls save_local_backup with the log and answers the path', async () => {
    const calls: unknown[] = [];
    const host = {
      invoke: async (cmd: string, args?: Record<string, unknown>) => {
        calls.push([cmd, args]);
        return '/home/u/.local/share/CremaLog/backups/log-1_20250301_142530.json';
      },
    };
    const path = await saveLocalBackup('log-1', logData, { host, indexedDB: undefined, now: () => at });
    expect(path).toBe('/home/u/.local/share/CremaLog/backups/log-1_20250301_142530.json');
    expect(calls).toEqual([['save_local_backup', { logId: 'log-1', logData }]]);
  });

  it('passes a host refusal on to the caller', async () => {
    const host = { invoke: async () => Promise.reject('백업 파일 생성 실패: Permission denied') };
    await expect(saveLocalBackup('log-1', logData, { host, indexedDB: undefined, now: () => at })).rejects.toBe(
      '백업 파일 생성 실패: Permission denied',
    );
  });

  it('in a browser writes the record into CremaLogBackups and answers its id', async () => {
    const factory = new IDBFactory();
    const env = { host: null, indexedDB: factory, now: () => at };
    const id = await saveLocalBackup('log-1', logData, env);
    expect(id).toBe('log-1_2025-03-01T05:25:30.000Z');
    await saveLocalBackup('log-2', '{}', env);
    expect(await readAll(factory)).toEqual([
      { id: 'log-1_2025-03-01T05:25:30.000Z', logId: 'log-1', logData, timestamp: '2025-03-01T05:25:30.000Z' },
      { id: 'log-2_2025-03-01T05:25:30.000Z', logId: 'log-2', logData: '{}', timestamp: '2025-03-01T05:25:30.000Z' },
    ]);
  });

  it('without a browser database fails with its own message', async () => {
    await expect(saveLocalBackup('log-1', logData, { host: null, indexedDB: undefined, now: () => at })).rejects.toThrow(NO_INDEXED_DB);
  });
});

describe('backupLogId', () => {
  it.each([
    ['the id the cloud returned', 'c0ffee', 'c0ffee'],
    ['no id', null, 'local_1733000000000'],
    ['an empty id', '', 'local_1733000000000'],
  ])('files a backup under %s', (_name, saved, expected) => {
    expect(backupLogId(saved, () => 1733000000000)).toBe(expected);
  });
});
