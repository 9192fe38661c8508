import { describe, expect, it } from 'vitest';
import { newAnalyticsSessionId } from './analytics';

describe('analytics visit id', () => {
  it('is the time in ms, a hyphen and nine base-36 characters', () => {
    const steps = [0, 0.5, 0.999, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7];
    let i = 0;
    expect(newAnalyticsSessionId(1_750_000_000_123, () => steps[i++])).toBe('1750000000123-0iz37aelp');
    expect(newAnalyticsSessionId(Date.now())).toMatch(/^\d{13}-[0-9a-z]{9}$/);
  });
});
