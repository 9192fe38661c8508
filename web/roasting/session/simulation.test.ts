import { describe, expect, it } from 'vitest';

import { createHarness } from './testing/session-harness';
import { simulatedExtra, simulatedProfile, SimulationSource, type SimulatedMachine } from './simulation';

describe('simulated roast profile', () => {
  it.each([
    { t: 0, bt: 185, et: 215 },
    { t: 12.5, bt: 135, et: 187.5 },
    { t: 25, bt: 85, et: 160 },
    { t: 42.5, bt: 92.5, et: 160 },
    { t: 120, bt: 127.5, et: 172.5 },
    { t: 180, bt: 155, et: 185 },
    { t: 240, bt: 175, et: 197.5 },
    { t: 360, bt: 202.5, et: 215 },
    { t: 420, bt: 210, et: 220 },
    { t: 520, bt: 205, et: 217 },
  ])('at $t s: BT $bt, ET $et', ({ t, bt, et }) => {
    const values = simulatedProfile(t);
    expect(values.bt).toBeCloseTo(bt, 9);
    expect(values.et).toBeCloseTo(et, 9);
  });

  // sin(1) ≈ 0.8415: channel 1 at s = 0 without noise.
  it.each([
    { unit: '°C', value: 188.9 },
    { unit: 'F', value: 188.9 },
    { unit: 'Drum TEMP', value: 188.9 },
    { unit: '%', value: 76 },
    { unit: 'kPa', value: 135.2 },
    { unit: 'Pressure', value: 135.2 },
    { unit: 'rpm', value: 51.7 },
    { unit: 'Hz', value: 51.7 },
    { unit: 'V', value: 28 },
  ])('an extra channel in "$unit" reads $value', ({ unit, value }) => {
    expect(simulatedExtra(unit, 1, 0, 0)).toBe(value);
  });
});

describe('simulation source', () => {
  it('finds the Turning Point near 25 s after Charge, once', async () => {
    const h = createHarness();
    const found: [number, number][] = [];
    const sim = new SimulationSource(h.engine, h.effects, { onTurningPoint: (time, temp) => found.push([time, temp]) });
    sim.start();
    await h.time.advance(10_000);
    const preheat = h.engine.getSnapshot();
    expect(Math.abs(preheat.bt - 185)).toBeLessThanOrEqual(2.25);
    h.engine.prepare();
    h.engine.charge();
    await h.time.advance(120_000);
    expect(found).toHaveLength(1);
    const [time, temp] = found[0];
    expect(time).toBeGreaterThanOrEqual(24);
    expect(time).toBeLessThanOrEqual(28);
    expect(temp).toBeGreaterThan(84);
    expect(temp).toBeLessThan(87);
    sim.stop();
    expect(h.engine.getSnapshot().connected).toBe(false);
    h.engine.dispose();
  });

  it('shows a display RoR once five readings are held', async () => {
    const h = createHarness();
    const rors: number[] = [];
    h.engine.addListener({ onTemperatures: (_bt, _et, view) => rors.push(view.btRor) });
    const sim = new SimulationSource(h.engine, h.effects);
    sim.start();
    await h.time.advance(5000);
    expect(rors.slice(0, 4)).toEqual([0, 0, 0, 0]);
    expect(rors.slice(4).some((r) => r !== 0)).toBe(true);
    sim.stop();
    h.engine.dispose();
  });

  const none = { gas: false, airflow: false, drum: false };
  const machines: { name: string; machine: SimulatedMachine; expected: Record<string, 'set' | null> }[] = [
    {
      name: 'no controls and no extras: all three',
      machine: { controls: none, extraChannels: [] },
      expected: { gas: 'set', airflow: 'set', drumSpeed: 'set' },
    },
    {
      name: 'gas only',
      machine: { controls: { ...none, gas: true }, extraChannels: [] },
      expected: { gas: 'set', airflow: null, drumSpeed: null },
    },
    {
      name: 'extras only',
      machine: { controls: none, extraChannels: [{ key: 'ch1', unit: '%' }] },
      expected: { gas: null, airflow: null, drumSpeed: null },
    },
  ];
  it.each(machines)('control values: $name', async ({ machine, expected }) => {
    const h = createHarness();
    h.engine.setControlSetpoints({ gas: 60, airflow: 70, drum: 50 });
    const sim = new SimulationSource(h.engine, h.effects, { machine });
    sim.start();
    await h.time.advance(2000);
    const view = h.engine.getSnapshot();
    const near = { gas: 60, airflow: 70, drumSpeed: 50 } as const;
    for (const key of ['gas', 'airflow', 'drumSpeed'] as const) {
      if (expected[key] === null) expect(view[key]).toBeNull();
      else expect(Math.abs(view[key]! - near[key])).toBeLessThanOrEqual(2);
    }
    expect(view.extras.map((x) => x.key)).toEqual(machine.extraChannels.map((c) => c.key));
    sim.stop();
    h.engine.dispose();
  });
});
