import { describe, expect, it } from 'vitest';
import { FakeStorage } from '../../frame/testing/fake-storage';
import { readWeightMemory, rememberWeight, WEIGHT_MEMORY_KEY, WEIGHT_MEMORY_LIMIT, weightMemoryKeys } from './weight-memory';

describe('weight memory', () => {
  it.each([
    ['the normalised log name', 'Ethiopia Guji (2)', 'Kenya AA', ['S7|Ethiopia Guji', 'S7|']],
    ['the bean name for an automatic name', '#2024061514300003', 'Kenya AA (2)', ['S7|Kenya AA', 'S7|']],
    ['the bean name for the default name', '새 로스팅', 'Kenya AA', ['S7|Kenya AA', 'S7|']],
    ['the bean name for "new roast" in any case', 'New Roast', 'Kenya AA', ['S7|Kenya AA', 'S7|']],
    ['the bean name for a blank name', '  ', 'Kenya AA', ['S7|Kenya AA', 'S7|']],
  ])('keys by machine and %s', (_case, logName, beanName, expected) => {
    expect(weightMemoryKeys('  S7 ', logName, beanName)).toEqual(expected);
  });

  it('writes both keys and keeps only the newest entries', () => {
    const storage = new FakeStorage();
    const old = Object.fromEntries(Array.from({ length: WEIGHT_MEMORY_LIMIT }, (_, i) => [`M|coffee ${i}`, { g: i, at: 1000 + i }]));
    storage.setItem(WEIGHT_MEMORY_KEY, JSON.stringify(old));
    rememberWeight(storage, 'S7', 'Kenya AA', '', 1200, 5000);
    const memory = readWeightMemory(storage);
    expect(Object.keys(memory)).toHaveLength(WEIGHT_MEMORY_LIMIT);
    expect(memory['S7|Kenya AA']).toEqual({ g: 1200, at: 5000 });
    expect(memory['S7|']).toEqual({ g: 1200, at: 5000 });
    // The two oldest made room.
    expect(memory['M|coffee 0']).toBeUndefined();
    expect(memory['M|coffee 1']).toBeUndefined();
    expect(memory['M|coffee 2']).toEqual({ g: 2, at: 1002 });
  });
});
