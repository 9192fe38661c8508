// Counts consecutive falling readings of BT; Charge and Drop need a sustained fall, not one noisy dip.

export interface FallCounter {
  previous: number | null;
  count: number;
}

export const newFallCounter = (): FallCounter => ({ previous: null, count: 0 });

export function updateFallCounter(counter: FallCounter, bt: number): FallCounter {
  if (counter.previous === null) return { previous: bt, count: 0 };
  return { previous: bt, count: bt < counter.previous - 0.1 ? counter.count + 1 : 0 };
}

export function fallTestHolds(fall: number, threshold: number, counter: FallCounter): boolean {
  return fall >= Math.max(1, threshold) && counter.count >= 3;
}
