// The simulated roaster as a machine link: the session's own simulation source behind the same face as a real
// connection, so the screen treats "Simulate" and a simulation profile like any other source.
import type { StoredMachine } from '../../machines/machine-record';
import {
  Attachment,
  LinkStateCell,
  makeLink,
  type ConnectResult,
  type LinkState,
  type LinkTarget,
  type MachineLink,
} from '../../roaster/links/machine-link';
import type { SessionEffects } from '../session/effects';
import type { RoastSession } from '../session/roast-session';
import { SimulationSource, type SimulatedMachine } from '../session/simulation';

// A simulated machine reports the controls and extra channels the profile has.
export function simulatedMachine(row: StoredMachine | null): SimulatedMachine {
  const channels = (row?.extra_channels ?? []).filter((c) => c.enabled !== false);
  return {
    controls: { gas: Boolean(row?.gas_enabled), airflow: Boolean(row?.air_enabled), drum: Boolean(row?.drum_enabled) },
    extraChannels: channels.map((c) => ({ key: c.key, label: c.label, unit: c.unit })),
  };
}

export function simulationLink(
  session: RoastSession,
  effects: Pick<SessionEffects, 'timers' | 'clock' | 'random'>,
  row: StoredMachine | null,
): MachineLink {
  const source = new SimulationSource(session, effects, { machine: simulatedMachine(row) });
  const listeners = new Set<(state: LinkState) => void>();
  const state = (): LinkState => (source.running ? 'connected' : 'disconnected');
  const emit = () => listeners.forEach((listener) => listener(state()));
  source.start();
  const link: MachineLink = {
    kind: 'simulation',
    label: row?.name ?? 'Simulation',
    state,
    onState(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // The simulated values follow the setpoints; nothing else to reach.
    async sendControl(control, value) {
      const name = control === 'drumSpeed' ? 'drum' : control;
      session.setControlSetpoints({ [name]: value });
      return { ok: true };
    },
    async reconnect() {
      if (!source.running) source.start();
      emit();
      return { ok: true, link };
    },
    async disconnect() {
      source.stop();
      emit();
    },
  };
  return link;
}

export interface SimulationRunner {
  start(): void;
  stop(): void;
}

// The connector's simulation step: the runner holds its own session handle, so releasing the attachment (a newer
// connect, or a disconnect) means stopping the runner.
export function connectSimulation(runner: SimulationRunner, session: RoastSession, target: LinkTarget): ConnectResult {
  runner.start();
  const attachment = new Attachment({ push: () => undefined, detach: () => runner.stop() }, target.slot);
  const link = makeLink({
    kind: 'simulation',
    label: 'simulation',
    attachment,
    state: new LinkStateCell(),
    // Releasing the attachment already stopped it.
    stopSource: async () => undefined,
    sendControl: async (control, value) => {
      const key = control === 'drumSpeed' ? 'drum' : control;
      session.setControlSetpoints({ [key]: value });
      return { ok: true };
    },
    again: target.again,
  });
  return { ok: true, link };
}
