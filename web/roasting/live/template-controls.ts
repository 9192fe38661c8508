// What an applied roast template shows on the live screen: each initial value it sets becomes the displayed
// control value; the ones it leaves empty keep what is shown. Clearing shows all three as unknown.
import type { AppliedTemplate } from '../templates/roast-templates';

export interface DisplayedControls {
  gas?: number | null;
  airflow?: number | null;
  drumSpeed?: number | null;
}

export function templateControls(applied: Pick<AppliedTemplate, 'initialPower' | 'initialAirflow' | 'initialDrumSpeed'>): {
  displayed: DisplayedControls;
  secondaryChart: boolean;
} {
  const displayed: DisplayedControls = {};
  if (applied.initialPower !== null) displayed.gas = applied.initialPower;
  if (applied.initialAirflow !== null) displayed.airflow = applied.initialAirflow;
  if (applied.initialDrumSpeed !== null) displayed.drumSpeed = applied.initialDrumSpeed;
  return { displayed, secondaryChart: Object.keys(displayed).length > 0 };
}

export const CLEARED_CONTROLS: DisplayedControls = { gas: null, airflow: null, drumSpeed: null };
