import { describe, expect, it } from 'vitest';

import { RoastSession } from './roast-session';
import { SimulationSource } from './simulation';
import { createHarness } from './testing/session-harness';
import { scaledSessionEffects } from './time-scale';

describe('scaled session effects', () => {
  it('moves the clock factor times faster from where the base stood', async () => {
    const h = createHarness();
    const start = h.time.now();
    const fast = scaledSessionEffects(h.effects, 20);
    expect(fast.clock.now()).toBe(start);
    await h.time.advance(1_500);
    expect(fast.clock.now()).toBe(start + 30_000);
    expect(h.time.now()).toBe(start + 1_500);
  });

  it('fires a timer after the scaled delay, not before, and cancels it', async () => {
    const h = createHarness();
    const fast = scaledSessionEffects(h.effects, 10);
    const fired: string[] = [];
    fast.timers.setTimeout(() => fired.push('a'), 1_000);
    const b = fast.timers.setTimeout(() => fired.push('b'), 1_000);
    fast.timers.clearTimeout(b);
    await h.time.advance(99);
    expect(fired).toEqual([]);
    await h.time.advance(1);
    expect(fired).toEqual(['a']);
    await h.time.advance(1_000);
    expect(fired).toEqual(['a']);
  });

  it.each([0, -2, Number.NaN, Number.POSITIVE_INFINITY])('refuses the factor %s', (factor) => {
    expect(() => scaledSessionEffects(createHarness().effects, factor)).toThrow(RangeError);
  });

  it('keeps the other effects as they are', () => {
    const h = createHarness();
    const fast = scaledSessionEffects(h.effects, 4);
    expect(fast.local).toBe(h.effects.local);
    expect(fast.random).toBe(h.effects.random);
    expect(scaledSessionEffects(h.effects, 1)).toBe(h.effects);
  });

  it('runs ten roast minutes of a simulated session in ten base seconds at factor 60', async () => {
    const h = createHarness();
    const fast = scaledSessionEffects(h.effects, 60);
    const engine = new RoastSession(fast);
    const sim = new SimulationSource(engine, fast);
    sim.start();
    await h.time.advance(1_000);
    engine.prepare();
    engine.charge();
    await h.time.advance(10_000);
    const view = engine.getSnapshot();
    expect(view.elapsedSeconds).toBeGreaterThanOrEqual(599);
    expect(view.elapsedSeconds).toBeLessThanOrEqual(601);
    // One sample per half roast second, the same as at normal speed.
    expect(view.curve.length).toBeGreaterThan(1_150);
    expect(view.curve.at(-1)!.time).toBeGreaterThan(595);
    sim.stop();
    engine.dispose();
  });
});
