// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { EVENT_LABELS as L } from './event-labels';
import { SessionDriver } from './testing/session-driver';
import { useRoastEvents } from './use-roast-events';

describe('useRoastEvents', () => {
  it('re-renders on a mark and keeps the snapshot between changes', () => {
    const driver = new SessionDriver({ autoDryEndEnabled: false });
    driver.reading(200);
    const { result, rerender } = renderHook(() => useRoastEvents(driver.events));
    expect(result.current.events).toEqual([]);
    act(() => driver.charge());
    act(() => {
      driver.tick(480, 196);
      driver.events.mark(L.FIRST_CRACK);
    });
    expect(result.current.events.map((e) => e.label)).toEqual([L.CHARGE, L.FIRST_CRACK]);
    const snapshot = result.current;
    rerender();
    expect(result.current).toBe(snapshot);
  });
});
