import { describe, expect, it } from 'vitest';

import { RateOfRise, type RiseRates } from './rate-of-rise';

type Emission = [bt: number, et: number, time: number];

describe('rate of rise between emissions', () => {
  it.each<[string, Emission[], RiseRates[]]>([
    ['is 0 on the first emission', [[200, 230, 1000]], [{ btRor: 0, etRor: 0 }]],
    [
      'divides the change by the minutes between emissions',
      [[150, 200, 0], [155, 199, 30_000], [155, 199, 60_000]],
      [{ btRor: 0, etRor: 0 }, { btRor: 10, etRor: -2 }, { btRor: 0, etRor: 0 }],
    ],
    [
      'rounds to one decimal, halves upward',
      [[100, 100, 0], [100.25, 99.75, 60_000], [100.29, 99.79, 120_000]],
      [{ btRor: 0, etRor: 0 }, { btRor: 0.3, etRor: -0.2 }, { btRor: 0, etRor: 0 }],
    ],
    [
      'reads a fall that rounds away as 0, not -0',
      [[200, 200, 0], [199.99, 199.96, 60_000]],
      [{ btRor: 0, etRor: 0 }, { btRor: 0, etRor: 0 }],
    ],
    [
      'gives 0 when the time stands still or steps back, and measures on from there',
      [[100, 100, 10_000], [110, 120, 10_000], [105, 110, 5_000], [106, 111, 35_000]],
      [{ btRor: 0, etRor: 0 }, { btRor: 0, etRor: 0 }, { btRor: 0, etRor: 0 }, { btRor: 2, etRor: 2 }],
    ],
  ])('%s', (_name, emissions, rates) => {
    const rise = new RateOfRise();
    expect(emissions.map(([bt, et, time]) => rise.next(bt, et, time))).toEqual(rates);
  });

  it('starts again from 0 after reset and forgets the previous emission', () => {
    const rise = new RateOfRise();
    rise.next(150, 200, 0);
    expect(rise.previous).toEqual({ bt: 150, et: 200, time: 0 });
    rise.reset();
    expect(rise.previous).toBeNull();
    expect(rise.next(180, 210, 30_000)).toEqual({ btRor: 0, etRor: 0 });
    expect(rise.next(181, 210, 60_000)).toEqual({ btRor: 2, etRor: 0 });
  });
});
