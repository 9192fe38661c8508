// Readings of a controller that reports °F, turned into °C where they enter the page: the curve, the reading
// filters and the stored roast all work in °C, and the screens convert to the user's unit themselves.
import type { Reading } from './reading';

export type TemperatureUnit = 'C' | 'F';

// The extra channels that carry a temperature (the others are percentages, pressures, speeds, power).
export const TEMPERATURE_EXTRA_KEYS: ReadonlySet<string> = new Set(['inletTemp', 'exhaustTemp', 'drumTemp']);

const round1 = (value: number) => Math.round(value * 10) / 10 || 0;

// 0 stands for "nothing read yet" in every source, and stays so.
export function celsiusFromFahrenheit(value: number): number {
  if (value === 0 || !Number.isFinite(value)) return value;
  return round1(((value - 32) * 5) / 9);
}

// A rate of rise is a difference, so only the scale changes.
export const celsiusRateFromFahrenheit = (rate: number) => (Number.isFinite(rate) ? round1((rate * 5) / 9) : rate);

export function readingToCelsius(reading: Reading): Reading {
  const converted: Reading = {
    ...reading,
    bt: celsiusFromFahrenheit(reading.bt),
    et: celsiusFromFahrenheit(reading.et),
    btRor: celsiusRateFromFahrenheit(reading.btRor),
    etRor: celsiusRateFromFahrenheit(reading.etRor),
  };
  if (reading.extras) {
    converted.extras = reading.extras.map((x) =>
      TEMPERATURE_EXTRA_KEYS.has(x.key) ? { key: x.key, value: celsiusFromFahrenheit(x.value) } : x,
    );
  }
  return converted;
}
