import { describe, expect, it } from 'vitest';
import { formatSchedule, inMaintenance, maintenanceWindow } from './maintenance';

const window = maintenanceWindow('2026-12-31T00:00:00+09:00', '2026-12-31T23:59:00+09:00');

describe('maintenance window', () => {
  it.each([
    ['2026-12-30T14:59:59Z', false],
    ['2026-12-30T15:00:00Z', true],
    ['2026-12-31T12:00:00+09:00', true],
    ['2026-12-31T14:59:00Z', true],
    ['2026-12-31T14:59:01Z', false],
  ])('at %s → %j', (now, covered) => {
    expect(inMaintenance(window, new Date(now))).toBe(covered);
  });

  it('is never on with an unreadable setting', () => {
    expect(maintenanceWindow('soon', '2026-12-31T23:59:00+09:00')).toBeNull();
    expect(inMaintenance(null, new Date('2026-12-31T12:00:00+09:00'))).toBe(false);
  });

  it('shows the schedule in Korea Standard Time', () => {
    const { start, end } = formatSchedule(window!, 'en-US');
    expect(start).toMatch(/Dec 31, 2026.*12:00\s?AM \(UTC\+9\)/);
    expect(end).toMatch(/Dec 31, 2026.*11:59\s?PM \(UTC\+9\)/);
  });
});
