import { describe, expect, it } from 'vitest';
import { advanceBatchCounter, BATCH_COUNTER_KEY, currentBatchNumber, logNameFor } from './batch-name';
import { FakeStorage } from '../frame/testing/fake-storage';

const AFTERNOON = new Date(2024, 5, 15, 14, 30, 12);

describe('automatic name and daily batch counter', () => {
  it('names the third save of the day #2024061514300003', () => {
    const storage = new FakeStorage();
    const names = [0, 1, 2].map(() => {
      const name = logNameFor('새 로스팅', storage, AFTERNOON);
      advanceBatchCounter(storage, AFTERNOON);
      return name;
    });
    expect(names[2]).toBe('#2024061514300003');
    expect(storage.json(BATCH_COUNTER_KEY)).toEqual({ date: '2024-06-15', count: 4 });
  });

  it.each([
    ['blank', '  ', '#2024061514300001'],
    ['the default name', ' 새 로스팅 ', '#2024061514300001'],
    ['a typed name, trimmed', '  Kenya AA  ', 'Kenya AA'],
  ])('%s', (_case, typed, expected) => {
    expect(logNameFor(typed, new FakeStorage(), AFTERNOON)).toBe(expected);
  });

  it('starts again at 1 on a new day, and on an unreadable counter', () => {
    const storage = new FakeStorage();
    storage.setItem(BATCH_COUNTER_KEY, JSON.stringify({ date: '2024-06-14', count: 9 }));
    expect(currentBatchNumber(storage, AFTERNOON)).toBe(1);
    advanceBatchCounter(storage, AFTERNOON);
    expect(storage.json(BATCH_COUNTER_KEY)).toEqual({ date: '2024-06-15', count: 2 });
    storage.setItem(BATCH_COUNTER_KEY, '{broken');
    expect(currentBatchNumber(storage, AFTERNOON)).toBe(1);
  });

  it('pads the early morning of a single-digit month', () => {
    expect(logNameFor('', new FakeStorage(), new Date(2025, 0, 2, 3, 4))).toBe('#2025010203040001');
  });
});
