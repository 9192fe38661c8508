import { describe, expect, it } from 'vitest';

import { takeReading, type LiveValues, type SourceKind } from './reading-intake';
import { createHarness, reading } from './testing/session-harness';

describe('temperature guards on the way in', () => {
  it.each([
    { name: 'a reading of 0 after valid ones keeps the previous value', first: 150, next: 0, seconds: 1, bt: 150 },
    { name: 'a reading of 350 after valid ones keeps the previous value', first: 150, next: 350, seconds: 1, bt: 150 },
    { name: 'a first reading of 350 is accepted', first: null, next: 350, seconds: 1, bt: 350 },
    { name: 'a jump of 50 one second later is cut to 15', first: 150, next: 200, seconds: 1, bt: 165 },
    { name: 'after ten seconds the step limit is 80', first: 150, next: 250, seconds: 10, bt: 230 },
    { name: 'falls are limited the same way', first: 200, next: 100, seconds: 2, bt: 170 },
    { name: 'NaN keeps the previous value', first: 150, next: Number.NaN, seconds: 1, bt: 150 },
  ])('$name', async ({ first, next, seconds, bt }) => {
    const { engine, time } = createHarness();
    const source = engine.attach('phidget');
    if (first !== null) source.push(reading(first, 200));
    await time.advance(seconds * 1000);
    source.push(reading(next, 200));
    expect(engine.getSnapshot().bt).toBe(bt);
    engine.dispose();
  });

  it('spacing comes from arrival, so a source timestamp running backwards does not open the spike limit', async () => {
    const { engine, time } = createHarness();
    const source = engine.attach('phidget');
    source.push(reading(150, 200, { timestamp: 5_000 }));
    await time.advance(1000);
    source.push(reading(250, 200, { timestamp: 1_000 }));
    expect(engine.getSnapshot().bt).toBe(165);
    engine.dispose();
  });
});

describe('fields each source contributes', () => {
  const before: LiveValues = { bt: 150, et: 180, btRor: null, etRor: null, gas: 40, airflow: 50, drumSpeed: 60, extras: [] };
  const channels = [{ key: 'inlet', label: '인렛', unit: '°C' }];
  const full = reading(151, 181, {
    btRor: 500,
    etRor: -7.5,
    gas: 45,
    airflow: 55,
    drumSpeed: 65,
    burner: 70,
    airPressure: 80,
    extras: [
      { key: 'inlet', value: 240 },
      { key: 'flap', value: 3 },
    ],
  });

  it.each<{ kind: SourceKind; expected: Partial<LiveValues> }>([
    { kind: 'serial', expected: { btRor: null, etRor: null, gas: 45, airflow: 55, drumSpeed: 65, extras: [] } },
    {
      kind: 'bridge',
      expected: {
        btRor: 120,
        etRor: -7.5,
        gas: 70,
        airflow: 80,
        drumSpeed: 65,
        extras: [
          { key: 'inlet', value: 240, label: '인렛', unit: '°C' },
          { key: 'flap', value: 3, label: 'flap', unit: '' },
        ],
      },
    },
    { kind: 'phidget', expected: { btRor: 120, etRor: -7.5, gas: 40, airflow: 50, drumSpeed: 60, extras: [] } },
  ])('$kind', ({ kind, expected }) => {
    expect(takeReading(kind, before, full, 1, channels)).toEqual({ ...before, bt: 151, et: 181, ...expected });
  });

  it.each([
    { name: 'negative', value: -1 },
    { name: 'NaN', value: Number.NaN },
    { name: 'absent', value: undefined },
  ])('a $name control value keeps the previous one', ({ value }) => {
    expect(takeReading('serial', before, reading(150, 180, { gas: value }), 1, []).gas).toBe(40);
  });

  it('the first bridge reading after connecting sets the control setpoints, rounded; later ones do not', () => {
    const { engine } = createHarness();
    const bridge = engine.attach('bridge');
    bridge.push(reading(150, 180, { burner: 72.6, airPressure: 33.2, drumSpeed: 51.5 }));
    bridge.push(reading(150, 180, { burner: 10, airPressure: 10, drumSpeed: 10 }));
    expect(engine.getSnapshot().setpoints).toEqual({ gas: 73, airflow: 33, drum: 52 });
    engine.dispose();
  });
});
