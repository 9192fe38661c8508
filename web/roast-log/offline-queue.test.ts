import { describe, expect, it } from 'vitest';
import { appendToQueue, discardUnreadableQueue, OFFLINE_QUEUE_KEY, readQueue } from './offline-queue';
import { normalizePayload } from './payload';
import { FakeStorage } from '../frame/testing/fake-storage';

const roast = (name: string) => normalizePayload({ log_name: name, client_uuid: name });

describe('offline queue', () => {
  it('appends in save order', () => {
    const storage = new FakeStorage();
    expect(appendToQueue(storage, roast('a')) && appendToQueue(storage, roast('b'))).toBe(true);
    expect(readQueue(storage).map((entry) => entry.log_name)).toEqual(['a', 'b']);
  });

  it('tells when a full storage dropped the write, and keeps what was queued before', () => {
    const storage = new FakeStorage(1200);
    expect(appendToQueue(storage, roast('a'))).toBe(true);
    expect(appendToQueue(storage, normalizePayload({ log_name: 'big', notes: 'x'.repeat(2000) }))).toBe(false);
    expect(readQueue(storage).map((entry) => entry.log_name)).toEqual(['a']);
  });

  it.each([
    ['broken JSON', '[{', true],
    ['not a list', '{"log_name":"a"}', true],
    ['a list', '[]', false],
  ])('drops an unreadable queue when the screen opens: %s', (_case, stored, dropped) => {
    const storage = new FakeStorage();
    storage.setItem(OFFLINE_QUEUE_KEY, stored);
    expect(discardUnreadableQueue(storage)).toBe(dropped);
    expect(storage.getItem(OFFLINE_QUEUE_KEY)).toBe(dropped ? null : stored);
  });
});
