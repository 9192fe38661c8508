// What choosing another roaster profile does: refused while a roast runs, a disconnect first when connected,
// and the simulation started or stopped with a simulation profile.
export interface SwitchState {
  roastRunning: boolean;
  connected: boolean;
  simulating: boolean;
}

export type SwitchPlan =
  | { kind: 'unchanged' }
  | { kind: 'refused'; notice: 'toast.cannotSwitchWhileRoasting' }
  | { kind: 'switch'; disconnectFirst: boolean; startSimulation: boolean };

export function planRoasterSwitch(
  state: SwitchState,
  currentId: string | null,
  next: { id: string; preset: string | null } | null,
): SwitchPlan {
  if ((next?.id ?? null) === currentId) return { kind: 'unchanged' };
  if (state.roastRunning) return { kind: 'refused', notice: 'toast.cannotSwitchWhileRoasting' };
  return {
    kind: 'switch',
    disconnectFirst: state.connected || state.simulating,
    startSimulation: next?.preset === 'simulation',
  };
}
