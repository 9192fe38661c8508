import { describe, expect, it } from 'vitest';

import { celsiusFromFahrenheit, readingToCelsius } from './fahrenheit';

describe('°F readings into °C', () => {
  it.each([
    [392, 200],
    [212, 100],
    [-40, -40],
    [401.5, 205.3],
    // Nothing read yet stays nothing, not -17.8 °C.
    [0, 0],
  ])('%s °F is %s °C', (f, c) => {
    expect(celsiusFromFahrenheit(f)).toBe(c);
  });

  it('converts the temperatures and their rates, and only the temperature extra channels', () => {
    const reading = readingToCelsius({
      bt: 392, et: 446, btRor: 18, etRor: -9, timestamp: 5, burner: 60,
      extras: [{ key: 'inletTemp', value: 482 }, { key: 'gas', value: 40 }, { key: 'drumTemp', value: 212 }],
    });
    expect(reading).toEqual({
      bt: 200, et: 230, btRor: 10, etRor: -5, timestamp: 5, burner: 60,
      extras: [{ key: 'inletTemp', value: 250 }, { key: 'gas', value: 40 }, { key: 'drumTemp', value: 100 }],
    });
  });
});
