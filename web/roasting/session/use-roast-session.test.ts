// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { createHarness, reading } from './testing/session-harness';
import { useRoastSession } from './use-roast-session';

describe('useRoastSession', () => {
  it('re-renders with each change and keeps the same state object between changes', async () => {
    const h = createHarness();
    const { result, rerender } = renderHook(() => useRoastSession(h.engine));
    expect(result.current.roasting).toBe(false);
    const source = h.engine.attach('phidget');
    act(() => {
      source.push(reading(150, 200));
      h.engine.start();
    });
    await act(() => h.time.advance(1000));
    expect(result.current).toMatchObject({ roasting: true, bt: 150 });
    expect(result.current.curve.at(-1)?.time).toBe(1);
    const state = result.current;
    rerender();
    expect(result.current).toBe(state);
    h.engine.dispose();
  });
});
