// Random reading streams through a whole roast: whatever the sources send, the curve's times never go back, no
// NaN reaches a sample and the RoR stays finite.
import { describe, expect, it } from 'vitest';

import type { RoastSample } from '../types';
import type { SourceHandle } from './roast-session';
import { seededRandom } from './testing/seeded-random';
import { createHarness, reading } from './testing/session-harness';

function temperature(random: () => number, walk: number): number {
  const roll = random();
  if (roll < 0.04) return Number.NaN;
  if (roll < 0.06) return -40 * random();
  if (roll < 0.08) return 0;
  if (roll < 0.1) return Number.POSITIVE_INFINITY;
  if (roll < 0.14) return walk + (random() - 0.5) * 400;
  return walk;
}

function pause(random: () => number): number {
  const roll = random();
  if (roll < 0.05) return 0;
  if (roll < 0.08) return 20_000 + random() * 40_000;
  return Math.round(50 + random() * 1500);
}

const finiteSample = (s: RoastSample) => [s.time, s.bt, s.et, s.btRor, s.etRor].every(Number.isFinite);

describe('random reading streams', () => {
  it.each(Array.from({ length: 12 }, (_, i) => ({ seed: 1000 + i })))('seed $seed', async ({ seed }) => {
    const random = seededRandom(seed);
    const settings = { rorInterval: 1 + Math.floor(random() * 120), rorSmoothing: random() < 0.7, tempSmoothing: random() < 0.5 };
    const h = createHarness({ settings });
    let source: SourceHandle | null = h.engine.attach('bridge');
    let walk = 20 + random() * 200;
    let timestamp = 1_700_000_000_000;
    let hidden = false;
    const rors: number[] = [];
    h.engine.addListener({ onTick: (_r, _bt, view) => rors.push(view.btRor, view.etRor) });

    for (let step = 0; step < 400; step++) {
      await h.time.advance(pause(random));
      walk = Math.min(280, Math.max(20, walk + (random() - 0.45) * 4));
      timestamp += (random() - 0.3) * 5000;
      const ror = () => (random() < 0.1 ? Number.NaN : (random() - 0.5) * 1000);
      const controls = { timestamp, btRor: ror(), etRor: ror(), burner: (random() - 0.2) * 100 };
      source?.push(reading(temperature(random, walk), temperature(random, walk + 30), controls));
      const action = random();
      if (step === 20) {
        source ??= h.engine.attach('bridge');
        h.engine.start();
      }
      else if (step === 60) h.engine.charge();
      else if (action < 0.02) h.engine.drop();
      else if (action < 0.04) h.engine.resume();
      else if (action < 0.05 || (hidden && action < 0.3)) {
        hidden = !hidden;
        h.engine.setPageHidden(hidden);
      }
      else if (action < 0.07) {
        source?.detach();
        source = source ? null : h.engine.attach('bridge');
      } else if (action < 0.08) h.engine.setSettings({ rorInterval: 1 + random() * 130, updateInterval: 0.1 + random() });
    }
    h.engine.setPageHidden(false);

    const curve = h.engine.getSnapshot().curve;
    expect(h.engine.getSnapshot().charged).toBe(true);
    expect(curve.some((s) => s.time > 0)).toBe(true);
    expect(curve.filter((s) => !finiteSample(s))).toEqual([]);
    expect(curve.findIndex((s, i) => i > 0 && s.time < curve[i - 1].time)).toBe(-1);
    expect(rors.length).toBeGreaterThan(0);
    expect(rors.every(Number.isFinite)).toBe(true);
    h.engine.dispose();
  });
});
