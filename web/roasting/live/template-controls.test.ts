import { describe, expect, it } from 'vitest';

import { templateControls } from './template-controls';

describe('controls shown for an applied template', () => {
  it.each<[string, [number | null, number | null, number | null], object, boolean]>([
    ['power 70 alone', [70, null, null], { gas: 70 }, true],
    ['all three', [55, 120, 48], { gas: 55, airflow: 120, drumSpeed: 48 }, true],
    ['a zero is a value', [0, null, 0], { gas: 0, drumSpeed: 0 }, true],
    ['none set', [null, null, null], {}, false],
  ])('%s', (_name, [initialPower, initialAirflow, initialDrumSpeed], displayed, secondaryChart) => {
    expect(templateControls({ initialPower, initialAirflow, initialDrumSpeed })).toEqual({ displayed, secondaryChart });
  });
});
