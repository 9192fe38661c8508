import { describe, expect, it } from 'vitest';

import type { RoastSample, RoastSessionView } from '../types';
import { ChartRenderer } from './chart-renderer';
import { DEFAULT_CONTROL_RANGES, type ChartScene } from './chart-scene';
import { DEFAULT_GRAPH_SETTINGS } from './graph-settings';

// A 2D context that only counts the calls made on it.
function countingContext() {
  const calls = new Map<string, number>();
  const target: Record<string, unknown> = {};
  const ctx = new Proxy(target, {
    get(obj, name: string) {
      if (name in obj) return obj[name];
      return (...args: unknown[]) => {
        calls.set(name, (calls.get(name) ?? 0) + 1);
        if (name === 'measureText') return { width: String(args[0]).length * 6 };
        return undefined;
      };
    },
    set(obj, name: string, value) {
      obj[name] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, calls, reset: () => calls.clear(), count: (name: string) => calls.get(name) ?? 0 };
}

function sample(time: number): RoastSample {
  return { time, bt: 100 + time / 10, et: 200 + time / 20, btRor: 8, etRor: 5, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '' };
}

function sceneWith(curve: RoastSample[]): ChartScene {
  const view: RoastSessionView = {
    roasting: true,
    monitoring: false,
    charged: true,
    paused: false,
    ending: false,
    chargeInstant: 0,
    elapsedSeconds: curve.at(-1)?.time ?? 0,
    bt: 150,
    et: 200,
    btRor: 8,
    etRor: 5,
    gas: null,
    airflow: null,
    drumSpeed: null,
    extras: [],
    curve,
    gaps: [],
  };
  return {
    view,
    settings: { ...DEFAULT_GRAPH_SETTINGS, maxTime: 3600 },
    events: [{ time: 0, label: 'Charge', color: '#22c55e' }],
    phase: {
      chargeTime: 0, chargeTemp: 100, tpTime: null, tpTemp: null, dryEndTime: null, dryEndTemp: null, firstCrackTime: null,
      firstCrackTemp: null, secondCrackTime: null, secondCrackTemp: null, dropTime: null, dropTemp: null,
    },
    cremaDelta: null,
    references: [],
    hidden: new Set(),
    hoverControl: null,
    controlRanges: DEFAULT_CONTROL_RANGES,
    airflowTimeline: [],
    units: { air: 'Pa', drum: 'Hz' },
    dark: false,
    texts: {
      preheat: '예열',
      eventName: (l) => l,
      segmentName: (n) => n,
      controlName: (c) => c,
      referenceShortName: (n) => `Ref ${n}`,
      bandLabel: 'band',
    },
  };
}

function setup(samples: number) {
  const layers = { backdrop: countingContext(), curves: countingContext(), overlay: countingContext() };
  const renderer = new ChartRenderer({ backdrop: layers.backdrop.ctx, curves: layers.curves.ctx, overlay: layers.overlay.ctx });
  const curve = Array.from({ length: samples }, (_, i) => sample(i * 0.5));
  return { layers, renderer, curve };
}

describe('drawing an appended sample', () => {
  it('strokes only the new segment of each curve and leaves the back layer alone', () => {
    const { layers, renderer, curve } = setup(7200);
    const first = renderer.render(sceneWith(curve), 800, 420);
    expect(first).toEqual({ backdrop: true, curves: 'full' });
    // A full draw visits the thinned curve: far more than a few segments.
    expect(layers.curves.count('lineTo')).toBeGreaterThan(1000);

    for (const layer of Object.values(layers)) layer.reset();
    curve.push(sample(3600));
    const report = renderer.render(sceneWith(curve), 800, 420);
    expect(report).toEqual({ backdrop: false, curves: 'append' });
    expect(layers.curves.count('lineTo')).toBe(4);
    expect(layers.curves.count('clearRect')).toBe(0);
    expect(layers.backdrop.calls.size).toBe(0);
  });

  it('redraws everything when the curve was replaced or shifted rather than grown', () => {
    const { renderer, curve } = setup(100);
    renderer.render(sceneWith(curve), 800, 420);
    expect(renderer.render(sceneWith(curve.map((s) => ({ ...s, bt: s.bt + 1 }))), 800, 420).curves).toBe('full');
    const same = curve;
    renderer.render(sceneWith(same), 800, 420);
    for (const s of same) s.time -= 5;
    expect(renderer.render(sceneWith(same), 800, 420).curves).toBe('full');
  });

  it('redraws the curves when the axis grows, and does nothing to them without a new sample', () => {
    const { renderer, curve } = setup(100);
    const scene = sceneWith(curve);
    renderer.render(scene, 800, 420);
    expect(renderer.render(scene, 800, 420)).toEqual({ backdrop: false, curves: 'none' });
    expect(renderer.render({ ...scene, settings: { ...scene.settings, maxTime: 4200 } }, 800, 420)).toEqual({ backdrop: true, curves: 'full' });
  });
});
