import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { bestByDate, formatLabelDate, labelBeanName } from './bag-label';

const originalTz = process.env.TZ;
afterAll(() => {
  process.env.TZ = originalTz;
});

describe('bag label bean name', () => {
  it.each<[string, string | null, string, string, string]>([
    ['the linked coffee first', 'Guji G1', 'Kenya', 'Roast #1', 'Guji G1'],
    ['the log bean name without a coffee', null, 'Kenya AA', 'Roast #1', 'Kenya AA'],
    ['a blank coffee name is no name', '  ', 'Kenya AA', 'Roast #1', 'Kenya AA'],
    ...['', '미입력', '미지정', '-', '—', '  미입력 '].map(
      (placeholder): [string, null, string, string, string] => [
        `bean name "${placeholder}" falls back to the log name`, null, placeholder, 'Roast #1', 'Roast #1',
      ],
    ),
  ])('%s', (_case, coffee, bean, log, expected) => {
    expect(labelBeanName(coffee, bean, log)).toBe(expected);
  });
});

describe.each(['Asia/Seoul', 'America/New_York'])('label dates in %s', (tz) => {
  beforeAll(() => {
    process.env.TZ = tz;
  });

  it.each([
    ['within a month', [2024, 5, 1], '2024.06.01', '2024.07.31'],
    ['across a month end', [2024, 0, 31], '2024.01.31', '2024.03.31'],
    ['across February of a leap year', [2024, 1, 1], '2024.02.01', '2024.04.01'],
    ['across a year end', [2024, 10, 15], '2024.11.15', '2025.01.14'],
    ['from the last day of the year', [2024, 11, 31], '2024.12.31', '2025.03.01'],
    ['across a daylight-saving change, late evening', [2024, 1, 20, 23, 30], '2024.02.20', '2024.04.20'],
  ] as const)('%s', (_case, [y, m, d, h = 0, min = 0], roast, bestBy) => {
    const roastDate = new Date(y, m, d, h, min);
    expect(formatLabelDate(roastDate)).toBe(roast);
    expect(formatLabelDate(bestByDate(roastDate))).toBe(bestBy);
  });
});
