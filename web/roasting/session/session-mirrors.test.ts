import { describe, expect, it } from 'vitest';

import { createHarness, MemoryStore, reading } from './testing/session-harness';

// Session storage that counts the writes to each key.
class CountingStore extends MemoryStore {
  readonly writes = new Map<string, number>();

  override setItem(key: string, value: string): void {
    this.writes.set(key, (this.writes.get(key) ?? 0) + 1);
    super.setItem(key, value);
  }

  count(key: string): number {
    return this.writes.get(key) ?? 0;
  }
}

// Ten readings a second, each a little warmer, for `ms`.
async function stream(h: ReturnType<typeof createHarness>, push: (bt: number) => void, from: number, ms: number) {
  let bt = from;
  for (let t = 0; t < ms; t += 100) {
    bt += 0.1;
    push(bt);
    await h.time.advance(100);
  }
  return bt;
}

describe('session-storage mirrors', () => {
  it('while watching, a stream of readings is written once per connection beat, ending with the latest', async () => {
    const session = new CountingStore();
    const h = createHarness({}, { session });
    const source = h.engine.attach('phidget');
    const last = await stream(h, (bt) => source.push(reading(bt, 200)), 150, 3000);
    // 30 readings, three one-second beats.
    expect(['liveTemps', 'preRoastHistory', 'rorData'].map((k) => session.count(k))).toEqual([3, 3, 3]);
    expect(session.json<{ bt: number }>('liveTemps')?.bt).toBeCloseTo(last, 9);
    expect(session.json<unknown[]>('preRoastHistory')).toHaveLength(30);
    h.engine.dispose();
  });

  it('while roasting, once per tick; the pre-roast history is left alone', async () => {
    const session = new CountingStore();
    const h = createHarness({}, { session });
    const source = h.engine.attach('phidget');
    source.push(reading(180, 210));
    await h.time.advance(1000);
    h.engine.start();
    h.engine.charge();
    session.writes.clear();
    await stream(h, (bt) => source.push(reading(bt, 210)), 180, 2000);
    // Ticks every 0.5 s: four in two seconds, each writing the rates whether or not a reading moved.
    expect(['liveTemps', 'rorData', 'preRoastHistory'].map((k) => session.count(k))).toEqual([4, 4, 0]);
    await h.time.advance(1000);
    expect(['liveTemps', 'rorData'].map((k) => session.count(k))).toEqual([4, 6]);
    h.engine.dispose();
  });

  it('what a reading noted since the last beat is kept when the session is disposed', async () => {
    const session = new CountingStore();
    const h = createHarness({}, { session });
    h.engine.attach('phidget').push(reading(150, 200));
    expect(session.count('liveTemps')).toBe(0);
    h.engine.dispose();
    expect(session.json('liveTemps')).toEqual({ bt: 150, et: 200 });
  });
});
