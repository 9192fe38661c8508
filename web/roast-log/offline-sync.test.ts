import { describe, expect, it } from 'vitest';
import { appendToQueue, OFFLINE_QUEUE_KEY, readQueue, SYNC_LOCK_KEY } from './offline-queue';
import { createOfflineSync } from './offline-sync';
import { normalizePayload, type RoastLogPayload } from './payload';
import { fakeCloud, type Answer } from './testing/fake-cloud';
import { FakeStorage } from '../frame/testing/fake-storage';
import { roastLogTexts } from './translate';

const t = roastLogTexts('ko');
const roast = (name: string, input: number) => normalizePayload({ user_id: 'u1', log_name: name, input_amount: input, client_uuid: `uuid-${name}` });

// Stores every roast except those the real table refuses (a negative weight breaks its check).
function syncProcedure(stored: RoastLogPayload[]) {
  return (_name: string, args: Record<string, unknown>): Answer => {
    const logs = args.p_logs as RoastLogPayload[];
    const failed = logs.filter((log) => (log.input_amount ?? 0) < 0).map((log) => ({ log, error: 'violates check constraint' }));
    stored.push(...logs.filter((log) => (log.input_amount ?? 0) >= 0));
    return { data: { success_count: logs.length - failed.length, failed_count: failed.length, failed_logs: failed }, error: null };
  };
}

function queued(storage: FakeStorage, logs: RoastLogPayload[]) {
  storage.setItem(OFFLINE_QUEUE_KEY, JSON.stringify(logs));
}

describe('offline synchronisation', () => {
  it('keeps exactly the one failed roast of three and reports it by position and name', async () => {
    const storage = new FakeStorage();
    const stored: RoastLogPayload[] = [];
    const bad = roast('', -5);
    queued(storage, [roast('first', 1000), bad, roast('third', 900)]);
    const cloud = fakeCloud(syncProcedure(stored));
    const report = await createOfflineSync({ client: cloud.client, storage, nowMs: () => 1_000_000, t }).sync();
    expect(readQueue(storage)).toEqual([bad]);
    expect(stored.map((log) => log.log_name)).toEqual(['first', 'third']);
    expect(report).toEqual({
      kind: 'done', ok: false, successCount: 2, failedCount: 1, pending: 1,
      text: t('sync.resultTitle', { success: 2, failed: 1, details: '1. (이름 없음): violates check constraint' }),
    });
    expect(storage.getItem(SYNC_LOCK_KEY)).toBeNull();
  });

  it('empties the queue when every roast is stored', async () => {
    const storage = new FakeStorage();
    queued(storage, [roast('a', 1), roast('b', 2)]);
    const report = await createOfflineSync({ client: fakeCloud(syncProcedure([])).client, storage, nowMs: () => 1, t }).sync();
    expect(report).toMatchObject({ kind: 'done', ok: true, text: '오프라인 데이터 동기화 완료!\n성공: 2개' });
    expect(storage.getItem(OFFLINE_QUEUE_KEY)).toBeNull();
  });

  it('synchronises once when two windows on one storage start together', async () => {
    const storage = new FakeStorage();
    const stored: RoastLogPayload[] = [];
    queued(storage, [roast('only', 1000)]);
    const cloud = fakeCloud(syncProcedure(stored));
    const windows = [0, 1].map(() => createOfflineSync({ client: cloud.client, storage, nowMs: () => 50_000, t }));
    const reports = await Promise.all(windows.map((window) => window.sync()));
    expect(reports.map((report) => report.kind).sort()).toEqual(['done', 'skipped']);
    expect(cloud.calls).toHaveLength(1);
    expect(stored).toHaveLength(1);
    // Once the first is done, the second finds nothing left.
    expect(await windows[1].sync()).toEqual({ kind: 'noData', text: t('sync.noData') });
  });

  it('synchronises once when two windows whose storage has not seen the other lock share the browser lock', async () => {
    const stored: RoastLogPayload[] = [];
    const cloud = fakeCloud(syncProcedure(stored));
    let held = false;
    const exclusive = async <T>(work: () => Promise<T>): Promise<T | null> => {
      if (held) return null;
      held = true;
      try {
        return await work();
      } finally {
        held = false;
      }
    };
    const windows = [0, 1].map(() => {
      const storage = new FakeStorage();
      queued(storage, [roast('only', 1000)]);
      return createOfflineSync({ client: cloud.client, storage, nowMs: () => 50_000, t, exclusive });
    });
    const reports = await Promise.all(windows.map((window) => window.sync()));
    expect(reports.map((report) => report.kind).sort()).toEqual(['done', 'skipped']);
    expect(cloud.calls).toHaveLength(1);
    expect(stored).toHaveLength(1);
  });

  it.each([
    ['held 29.999 s ago', 29_999, 'skipped'],
    ['left 30 s ago by a window that went away', 30_000, 'done'],
  ])('honours a lock %s', async (_case, age, kind) => {
    const storage = new FakeStorage();
    queued(storage, [roast('a', 1)]);
    storage.setItem(SYNC_LOCK_KEY, String(100_000));
    const report = await createOfflineSync({ client: fakeCloud(syncProcedure([])).client, storage, nowMs: () => 100_000 + age, t }).sync();
    expect(report.kind).toBe(kind);
  });

  it('keeps the whole queue when the cloud answers with an error', async () => {
    const storage = new FakeStorage();
    const logs = [roast('a', 1), roast('b', 2)];
    queued(storage, logs);
    const cloud = fakeCloud(() => ({ data: null, error: { message: 'connection reset', code: '08006' } }));
    const report = await createOfflineSync({ client: cloud.client, storage, nowMs: () => 1, t }).sync();
    expect(report).toEqual({ kind: 'error', text: t('sync.errorTitle', { error: 'connection reset' }) });
    expect(readQueue(storage)).toEqual(logs);
    expect(storage.getItem(SYNC_LOCK_KEY)).toBeNull();
  });

  it('keeps a roast queued while the synchronisation was on its way', async () => {
    const storage = new FakeStorage();
    const bad = roast('bad', -5);
    queued(storage, [roast('first', 1000), bad]);
    const late = roast('late', 700);
    const stored: RoastLogPayload[] = [];
    const answer = syncProcedure(stored);
    const cloud = fakeCloud(async (name, args) => {
      // Another save lands in the queue after the queue was read and sent.
      appendToQueue(storage, late);
      return answer(name, args);
    });
    const report = await createOfflineSync({ client: cloud.client, storage, nowMs: () => 1, t }).sync();
    expect(report).toMatchObject({ kind: 'done', successCount: 1, failedCount: 1 });
    expect(stored.map((log) => log.log_name)).toEqual(['first']);
    expect(readQueue(storage)).toEqual([bad, late]);
  });
});
