// The bench of the page session's serial link, made while the developer page is shown and offered to tests and
// benchmarks on window.__cremaRoasterBench. Leaving the page drops the bench, not the link.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { systemClock } from '../../roaster/effects';
import { getSimpleSerial } from '../../roaster/page-serial';
import { RoasterBench, type BenchState, type RoasterBenchDriver } from '../../roaster/roaster-bench';

declare global {
  interface Window {
    __cremaRoasterBench?: RoasterBenchDriver;
  }
}

export function useRoasterBench(): RoasterBench | null {
  const [bench, setBench] = useState<RoasterBench | null>(null);
  useEffect(() => {
    const made = new RoasterBench(getSimpleSerial(), systemClock);
    window.__cremaRoasterBench = made.asDriver();
    setBench(made);
    return () => {
      delete window.__cremaRoasterBench;
      made.dispose();
    };
  }, []);
  return bench;
}

export function useBenchState(bench: RoasterBench): BenchState {
  return useSyncExternalStore(bench.subscribe, bench.getSnapshot);
}
