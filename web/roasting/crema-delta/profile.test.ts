import { describe, expect, it } from 'vitest';
import type { RoastEvent } from '../types';
import {
  BandDeparture,
  bandAxis,
  bandPoints,
  evaluateBand,
  firstCrackEstimate,
  firstCrackTempSuggestion,
  LiveDeltaSeries,
} from './band';
import { buildProfile, firstCrackModel, firstCrackTempStat, replayDeltas, type CremaDeltaProfile } from './profile';
import { modelCurve, modelEvents, modelLogs, timeAt } from './testing/model-roasts';

const identity = {
  key: 'u|Ethiopia Guji|Roaster A|1-3kg',
  machine: 'Roaster A',
  batchBucket: '1-3kg',
  product: 'Ethiopia Guji',
};

describe('profile from past roasts', () => {
  const logs = modelLogs(12);
  const profile = buildProfile(logs, identity)!;

  it('pools every roast into 30 s buckets of Δ', () => {
    expect(profile).toMatchObject({ scope: 'pooled', batches: 12, bucketSec: 30, firstOfDayBatches: 4, ...identity });
    const expectedSamples = logs.reduce((n, l) => n + replayDeltas(l.temperature_data as never).length, 0);
    expect(profile.samples).toBe(expectedSamples);
    expect(profile.band[0].t).toBe(0);
    expect(profile.band.every((b, i) => i === 0 || b.t === profile.band[i - 1].t + 30)).toBe(true);
    expect(profile.band.every((b) => b.n >= 10)).toBe(true);
    expect(Number.isFinite(profile.noiseDeltaCpm)).toBe(true);
    expect(profile.laterSdScale).toBeGreaterThanOrEqual(1);
    expect(profile.laterSdScale).toBeLessThanOrEqual(2);
  });

  it('models the First Crack time from Δ just after Dry End', () => {
    const fc = profile.firstCrack!;
    const times = logs.map((l) => timeAt(l.temperature_data as never, 196));
    expect(fc.n).toBe(12);
    expect(Math.abs(fc.meanSec - times.reduce((a, b) => a + b) / 12)).toBeLessThanOrEqual(0.05 + 1e-9);
    expect(fc.residualSec).toBeLessThan(fc.sdSec);
  });

  it('predicts a new roast’s First Crack from its live Δ after Dry End', () => {
    const curve = modelCurve({ beanTau: 345, etOffset: 1 });
    const dryEnd = timeAt(curve, 150);
    const actual = timeAt(curve, 196);
    const live = new LiveDeltaSeries();
    for (const { s, delta } of replayDeltas(curve)) live.add(s, delta);
    const estimate = firstCrackEstimate(profile, dryEnd, live.list(), dryEnd + 30)!;
    expect(estimate.marginSec).toBe(Math.max(5, Math.round(profile.firstCrack!.residualSec)));
    expect(Math.abs(estimate.seconds - actual)).toBeLessThanOrEqual(estimate.marginSec);
    // Before the window is complete the plain mean stands in; once past it, nothing is offered.
    expect(firstCrackEstimate(profile, dryEnd, live.list(), dryEnd + 10)).toEqual({
      seconds: profile.firstCrack!.meanSec,
      marginSec: Math.max(5, Math.round(profile.firstCrack!.sdSec)),
    });
    expect(firstCrackEstimate(profile, dryEnd, live.list(), 2000)).toBeNull();
  });

  it('reads a hotter roast as building up heat against the usual range', () => {
    const hot = replayDeltas(modelCurve({ etOffset: 40 }));
    const usual = replayDeltas(modelCurve({ beanTau: 340 }));
    const at = (series: typeof hot, s: number) => series.find((p) => p.s === s)!.delta;
    expect(evaluateBand(profile, at(usual, 300), 300, true)?.state).toBe('normal');
    expect(evaluateBand(profile, at(hot, 300), 300, true)?.state).toBe('accumulation');
  });

  it.each([
    [571, false],
    [574, true],
  ])('keeps the bucket at 570 s only with ten Δ values (curves to %i s: %s)', (end, kept) => {
    const curve = modelCurve().filter((p) => p.time <= end);
    const three = logs.slice(0, 3).map((l) => ({ ...l, temperature_data: curve }));
    const band = buildProfile(three, identity)!.band;
    expect(band[band.length - 1].t).toBe(kept ? 570 : 540);
  });

  it('needs three usable roasts and 200 Δ values', () => {
    expect(buildProfile(logs.slice(0, 2), identity)).toBeNull();
    const short = logs.map((l) => ({ ...l, temperature_data: (l.temperature_data as unknown[]).slice(0, 59) }));
    expect(buildProfile(short, identity)).toBeNull();
    const unusable = logs.map((l) => ({ ...l, temperature_data: 'not a curve' }));
    expect(buildProfile(unusable, identity)).toBeNull();
  });

  it('averages BT around each First Crack once eight roasts have one', () => {
    const stat = firstCrackTempStat(logs)!;
    expect(stat.n).toBe(12);
    expect(stat.meanC).toBeGreaterThan(195);
    expect(stat.meanC).toBeLessThan(198);
    expect(firstCrackTempStat(logs.slice(0, 7))).toBeNull();
    const relabel = (e: RoastEvent) => (e.label === 'First Crack' ? { ...e, label: '1차 크랙' } : e);
    const korean = logs.map((l) => ({ ...l, events: modelEvents(l.temperature_data as never).map(relabel) }));
    expect(firstCrackTempStat(korean)?.n).toBe(12);
  });
});

describe('First Crack model', () => {
  it('fits the line through the pairs', () => {
    const pairs = Array.from({ length: 10 }, (_, i) => ({ x: i, y: 500 - 8 * i + (i % 2 ? 3 : -3) }));
    expect(firstCrackModel(pairs)).toEqual({
      n: 10,
      meanSec: 464,
      sdSec: 23.9,
      slope: -7.818,
      xMean: 4.5,
      residualSec: 2.9,
    });
    expect(firstCrackModel(pairs.slice(1))).toBeNull();
    expect(firstCrackModel(pairs.map((p) => ({ ...p, x: 2 })))?.slope).toBe(0);
  });
});

// A hand-made profile: Δ usually 10 ± 1 in every bucket, from four roasts (critical value 3.18).
function profileOf(p: Partial<CremaDeltaProfile> = {}): CremaDeltaProfile {
  return {
    scope: 'pooled',
    key: 'k',
    machine: 'm',
    batchBucket: '1-3kg',
    batches: 4,
    samples: 2400,
    product: null,
    laterSdScale: 1.5,
    firstOfDayBatches: 1,
    noiseDeltaCpm: 0.3,
    bucketSec: 30,
    band: Array.from({ length: 20 }, (_, i) => ({ t: i * 30, mean: 10, sd: 1, n: 40 })),
    firstCrack: null,
    ...p,
  };
}

describe('band reading', () => {
  it.each([
    [10, true, 'normal'],
    [13.1, true, 'normal'],
    [13.2, true, 'accumulation'],
    [6.8, true, 'reaccel'],
    [14.5, false, 'normal'],
    [14.5, null, 'accumulation'],
  ])('Δ %d (first of day: %s) is %s', (delta, firstOfDay, state) => {
    expect(evaluateBand(profileOf(), delta, 95, firstOfDay)?.state).toBe(state);
  });

  it('widens a narrow band to the noise level and at least 0.5', () => {
    const narrow = profileOf({ band: profileOf().band.map((b) => ({ ...b, sd: 0.01 })), noiseDeltaCpm: Number.NaN });
    // Spread 0.5 (NaN noise counts as 0.5): the limit is 10 + 3.18 × 0.5.
    expect(evaluateBand(narrow, 11.58, 10, true)?.state).toBe('normal');
    expect(evaluateBand(narrow, 11.6, 10, true)?.state).toBe('accumulation');
  });

  it('knows nothing without a bucket or a finite Δ', () => {
    expect(evaluateBand(profileOf(), 10, 600, true)).toBeNull();
    expect(evaluateBand(profileOf(), Number.NaN, 60, true)).toBeNull();
  });

  it('gives notice only after 30 s away from normal', () => {
    const departure = new BandDeparture();
    const profile = profileOf();
    const at = (delta: number, s: number) => departure.update(evaluateBand(profile, delta, s, true), delta, s);
    expect(at(15, 100)).toBeNull();
    expect(at(15, 129)).toBeNull();
    expect(at(10, 130)).toBeNull();
    expect(at(5, 131)).toBeNull();
    expect(at(5, 161)).toEqual({ key: 'cremaDelta.bandBelow', detail: { expected: '10.0', now: '5.0', sec: 30 } });
    expect(at(20, 170)).toEqual({ key: 'cremaDelta.bandAbove', detail: { expected: '10.0', now: '20.0', sec: 39 } });
  });

  it('draws the band up to 30 s ahead, on an axis that also holds the live Δ', () => {
    const points = bandPoints(profileOf(), 100, false);
    expect(points.map((p) => p.x)).toEqual([15, 45, 75, 105]);
    expect(points[0]).toEqual({ x: 15, upper: 14.77, lower: 5.23 });
    expect(bandPoints(profileOf(), 30, true)).toEqual([]);
    expect(bandPoints(profileOf({ band: profileOf().band.slice(0, 2) }), 500, true)).toEqual([]);
    expect(bandAxis(points, [{ x: 3, delta: 12 }])).toEqual({ min: 10 - 3 * 4.77, max: 10 + 3 * 4.77 });
    const wide = bandAxis(points, [{ x: 3, delta: 30 }])!;
    expect(wide.max).toBeCloseTo(70);
    expect(wide.min).toBeCloseTo(-50);
  });

  it('adds one live point per elapsed second', () => {
    const live = new LiveDeltaSeries();
    const added = [live.add(1.2, 3), live.add(1.9, 4), live.add(2, Number.NaN), live.add(-1, 2), live.add(2.1, 5)];
    expect(added).toEqual([true, false, false, false, true]);
    expect(live.list()).toEqual([{ x: 1, delta: 3 }, { x: 2, delta: 5 }]);
  });

  it('suggests the usual First Crack temperature when it is 3 °C or more away', () => {
    const suggestion = firstCrackTempSuggestion({ n: 9, meanC: 198.4, sdC: 1.2 }, 195);
    expect(suggestion).toEqual({ key: 'autoDetect.fcTempSuggest', n: 9, temp: 198 });
    expect(firstCrackTempSuggestion({ n: 9, meanC: 197.9, sdC: 1.2 }, 195)).toBeNull();
    expect(firstCrackTempSuggestion(null, 195)).toBeNull();
  });
});
