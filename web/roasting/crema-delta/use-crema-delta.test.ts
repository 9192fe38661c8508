// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ManualTime } from '../../roaster/testing/manual-time';
import { FakeStorage } from '../../frame/testing/fake-storage';
import { CremaDeltaIndicator } from './crema-delta-indicator';
import { useCremaDelta } from './use-crema-delta';

describe('useCremaDelta', () => {
  it('re-renders with each computation', async () => {
    const time = new ManualTime();
    const indicator = new CremaDeltaIndicator({
      clock: time,
      timers: time,
      store: new FakeStorage(),
      phase: () => null,
      loader: { recentLogs: async () => [], curves: async () => [], countSince: async () => 0 },
    });
    const { result } = renderHook(() => useCremaDelta(indicator));
    expect(result.current.result).toBeNull();
    indicator.start();
    await act(() => time.advance(1000));
    expect(result.current.result?.status).toBe('normal');
    act(() => indicator.setConfig({ rorWinSec: 12 }));
    expect(result.current.config.rorWinSec).toBe(12);
    indicator.stop();
  });
});
