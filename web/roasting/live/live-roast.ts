// One live roasting screen's roast: the session with its event bookkeeping and cremaDelta indicator, the
// selected roaster and its connection, the control values sent to it and the airflow timeline. Framework-free;
// the page renders its snapshots and forwards the user's commands.
import type { MachineRow, StoredMachine } from '../../machines/machine-record';
import type { ConnectResult, LinkState, MachineLink } from '../../roaster/links/machine-link';
import type { WebSerialPort } from '../../roaster/serial-ports';
import { CremaDeltaIndicator } from '../crema-delta/crema-delta-indicator';
import type { RoastLogLoader } from '../crema-delta/profile-request';
import { EVENT_LABELS } from '../events/event-labels';
import { RoastEvents } from '../events/roast-events';
import type { KeyValueStore, SessionEffects } from '../session/effects';
import { EMPTY_FORM, type SnapshotForm } from '../session/recovery-snapshot';
import { RoastSession, type SessionNotice } from '../session/roast-session';
import type { SessionSettings } from '../session/settings';
import { addAirflowPoint, type AirflowPoint } from './airflow-timeline';
import { clampControl, controlRanges, type ControlName } from './controls';
import { planRoasterSwitch, type SwitchPlan } from './roaster-switch';
import type { ShortcutCommand } from './shortcuts';
import { simulationLink } from './simulation-link';

export interface LiveNotice {
  key: string;
  kind: 'success' | 'info' | 'warning' | 'error';
  values?: Record<string, string | number>;
  // Shown in brackets after a generic text.
  detail?: string;
  // A text from the roaster itself, shown instead of the catalogue's.
  text?: string;
  // The error's name, in brackets after the text.
  errorName?: string;
}

export type ConnectFn = (
  row: StoredMachine | null,
  target: { session: RoastSession; screen: 'live' },
  // The link stayed silent after connecting; a browser port the user picked.
  hooks: { onSilence: () => void; preferredPort?: WebSerialPort },
) => Promise<ConnectResult>;

export type TroubleKind = 'no_port' | 'failed' | 'no_data';

export type SnapshotBatchFields = Omit<SnapshotForm, 'events' | 'firstCrackTime' | 'phaseData' | 'selectedMachine'>;

export interface LiveRoastDeps {
  effects: SessionEffects;
  connect: ConnectFn;
  notify: (notice: LiveNotice) => void;
  // The batch form's fields for the crash-recovery snapshot (empty until the batch tab supplies them).
  batchForm?: () => SnapshotBatchFields;
  loader?: RoastLogLoader;
  phaseStore?: KeyValueStore;
  settings?: Partial<SessionSettings>;
  // The connection diagnostics: told of every reading (the silence watch); the attempt count restarts with a
  // profile and with Start, the watch with a profile.
  dataArrived?: (bt: number, et: number) => void;
  resetConnectAttempts?: () => void;
  disarmSilenceWatch?: () => void;
}

export interface LinkSnapshot {
  machine: MachineRow | null;
  connecting: boolean;
  link: { kind: MachineLink['kind']; label: string; state: LinkState } | null;
  failedAttempts: number;
  // The connection-trouble notice showing, if any.
  trouble: TroubleKind | null;
  airflow: readonly AirflowPoint[];
}

export const TROUBLE_AFTER_FAILURES = 2;

const SESSION_NOTICE_KIND: Record<SessionNotice['key'], LiveNotice['kind']> = {
  'toast.noMachineConnection': 'warning',
  'toast.logDeleted': 'success',
  'toast.sessionRecovered': 'success',
  'toast.sessionRecoverFailed': 'error',
};

function sessionNotice(notice: SessionNotice): LiveNotice {
  const values: Record<string, string> | undefined =
    notice.key === 'toast.sessionRecovered'
      ? { time: notice.savedAt }
      : notice.key === 'toast.sessionRecoverFailed'
        ? { error: notice.error }
        : undefined;
  return { key: notice.key, kind: SESSION_NOTICE_KIND[notice.key], ...(values ? { values } : {}) };
}

export class LiveRoast {
  readonly session: RoastSession;
  readonly events: RoastEvents;
  readonly crema: CremaDeltaIndicator;
  private link: MachineLink | null = null;
  private stopLinkWatch: (() => void) | null = null;
  private snapshot: LinkSnapshot = { machine: null, connecting: false, link: null, failedAttempts: 0, trouble: null, airflow: [] };
  private readonly listeners = new Set<() => void>();
  private readonly unlisten: (() => void)[] = [];
  private disposed = false;

  constructor(private readonly deps: LiveRoastDeps) {
    this.session = new RoastSession(deps.effects, {
      settings: deps.settings,
      notify: (notice) => deps.notify(sessionNotice(notice)),
      snapshotForm: () => this.snapshotForm(),
      dataArrived: deps.dataArrived,
    });
    this.events = new RoastEvents(this.session.eventControl(), deps.phaseStore);
    this.crema = new CremaDeltaIndicator({
      clock: deps.effects.clock,
      timers: deps.effects.timers,
      loader: deps.loader,
      phase: () => this.events.getSnapshot().phase,
    });
    this.unlisten.push(this.session.addListener(this.events), this.session.addListener(this.crema));
    // The timeline belongs to the curve: a new roast starts without one.
    this.unlisten.push(
      this.session.addListener({
        onCommand: (command) => {
          if (command !== 'drop') this.set({ airflow: [] });
          if (command === 'start') this.restartAttemptCount();
        },
      }),
    );
    this.crema.start();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): LinkSnapshot => this.snapshot;

  // Leaving the screen: every source detached, timers stopped; only the recovery snapshot outlives it.
  dispose(): void {
    this.disposed = true;
    this.stopLinkWatch?.();
    void this.link?.disconnect();
    this.link = null;
    this.crema.stop();
    this.unlisten.forEach((off) => off());
    this.session.dispose();
    this.listeners.clear();
  }

  private roastRunning(): boolean {
    const s = this.session.getSnapshot();
    return s.roasting || s.monitoring || s.ending;
  }

  // Choosing a profile; a simulation profile starts its simulation right away.
  async selectMachine(row: MachineRow | null): Promise<SwitchPlan> {
    const plan = planRoasterSwitch(
      { roastRunning: this.roastRunning(), connected: this.link !== null, simulating: this.link?.kind === 'simulation' },
      this.snapshot.machine?.id ?? null,
      row ? { id: row.id, preset: row.preset } : null,
    );
    if (plan.kind === 'refused') this.deps.notify({ key: plan.notice, kind: 'warning' });
    if (plan.kind !== 'switch') return plan;
    if (plan.disconnectFirst) await this.disconnect();
    this.session.setExtraChannels((row?.extra_channels ?? []).map((c) => ({ key: c.key, label: c.label, unit: c.unit })));
    this.deps.disarmSilenceWatch?.();
    this.restartAttemptCount();
    this.set({ machine: row });
    if (plan.startSimulation) await this.simulate();
    return plan;
  }

  async connect(options: { port?: WebSerialPort } = {}): Promise<void> {
    const row = this.snapshot.machine;
    if (row?.preset === 'simulation') return this.simulate();
    const onSilence = () => this.set({ trouble: 'no_data' });
    const hooks = options.port ? { onSilence, preferredPort: options.port } : { onSilence };
    await this.attempt(() => this.deps.connect(row, { session: this.session, screen: 'live' }, hooks));
  }

  private restartAttemptCount(): void {
    this.deps.resetConnectAttempts?.();
    this.set({ failedAttempts: 0, trouble: null });
  }

  dismissTrouble(): void {
    this.set({ trouble: null });
  }

  // A trouble found outside the connect step (a port chooser closed with nothing granted).
  showTrouble(kind: TroubleKind): void {
    this.set({ trouble: kind });
  }

  // Runs the simulation with the selected profile's channels, whatever its connection.
  async simulate(): Promise<void> {
    this.fitSetpoints();
    await this.attempt(async () => ({
      ok: true,
      link: simulationLink(this.session, this.deps.effects, this.snapshot.machine),
    }));
  }

  // The simulated values follow the setpoints, which start outside a profile's narrower ranges.
  private fitSetpoints(): void {
    const ranges = controlRanges(this.snapshot.machine, 'accept');
    const { gas, airflow, drum } = this.session.getSnapshot().setpoints;
    this.session.setControlSetpoints({
      gas: clampControl(gas, ranges.gas) ?? gas,
      airflow: clampControl(airflow, ranges.airflow) ?? airflow,
      drum: clampControl(drum, ranges.drumSpeed) ?? drum,
    });
  }

  async disconnect(): Promise<void> {
    const link = this.link;
    this.stopLinkWatch?.();
    this.stopLinkWatch = null;
    this.link = null;
    this.set({ link: null });
    await link?.disconnect();
  }

  async reconnect(): Promise<void> {
    const link = this.link;
    if (!link) return this.connect();
    if (link.kind === 'serial') {
      await this.disconnect();
      return this.connect();
    }
    await this.attempt(() => link.reconnect());
  }

  private async attempt(run: () => Promise<ConnectResult>): Promise<void> {
    if (this.snapshot.connecting) return;
    this.set({ connecting: true });
    let result: ConnectResult;
    try {
      result = await run();
    } catch (error) {
      this.set({ connecting: false });
      const errorName = error instanceof Error ? error.name : 'Error';
      this.failed();
      this.deps.notify({ key: 'toast.connectError', kind: 'error', errorName });
      return;
    }
    if (this.disposed) {
      if (result.ok) void result.link.disconnect();
      return;
    }
    if (result.ok) {
      // A reconnect may hand back a new link for the same roaster; the old one is only no longer watched.
      this.adopt(result.link);
      this.set({ connecting: false, failedAttempts: 0, trouble: null });
      if (result.notice) this.deps.notify(result.notice);
      return;
    }
    this.set({ connecting: false });
    // A cancelled port choice with no port granted is a notice on the screen, not a toast.
    if (result.notice.key === 'connectTrouble.no_port') return this.set({ trouble: 'no_port' });
    this.failed();
    this.deps.notify(result.notice);
  }

  private failed(): void {
    const failedAttempts = this.snapshot.failedAttempts + 1;
    this.set({ failedAttempts, ...(failedAttempts >= TROUBLE_AFTER_FAILURES ? { trouble: 'failed' as const } : {}) });
  }

  private adopt(link: MachineLink): void {
    this.stopLinkWatch?.();
    this.link = link;
    const stopState = link.onState((state, message) => {
      this.set({ link: { kind: link.kind, label: link.label, state } });
      if (state === 'disconnected' && link.kind === 'bridge') {
        this.deps.notify({ key: 'toast.giesenDisconnected', kind: 'warning', ...(message ? { text: message } : {}) });
      }
    });
    const stopNotices = link.onNotice?.((notice) => this.deps.notify(notice));
    this.stopLinkWatch = () => {
      stopState();
      stopNotices?.();
    };
    this.set({ link: { kind: link.kind, label: link.label, state: link.state() } });
  }

  // A control value from the device tab: clamped, shown at once, sent to the roaster.
  async sendControl(name: ControlName, value: number): Promise<void> {
    const range = controlRanges(this.snapshot.machine, 'accept')[name];
    const clamped = clampControl(value, range);
    if (clamped === null) return;
    const setpoint = name === 'drumSpeed' ? 'drum' : name;
    this.session.setControlSetpoints({ [setpoint]: clamped });
    const view = this.session.getSnapshot();
    if (name === 'airflow' && view.charged) {
      this.set({ airflow: addAirflowPoint(this.snapshot.airflow, view.elapsedSeconds, clamped) });
    }
    const link = this.link;
    if (!link) return;
    const sent = await link.sendControl(name, clamped);
    if (!sent.ok) this.deps.notify({ key: 'toast.controlFailed', kind: 'error', detail: sent.message });
  }

  // Cmd/Ctrl combinations; marks other than Charge wait for Charge.
  shortcut(command: ShortcutCommand): void {
    if (command === 'charge') return this.session.charge();
    const label = {
      firstCrack: EVENT_LABELS.FIRST_CRACK,
      secondCrack: EVENT_LABELS.SECOND_CRACK,
      drop: EVENT_LABELS.DROP,
      end: EVENT_LABELS.END,
    }[command];
    this.events.mark(label, undefined, 'keyboard');
  }

  // The Drop button: the session pauses and its listeners mark the event.
  dropButton(): void {
    this.session.drop();
  }

  private snapshotForm(): SnapshotForm {
    const form = this.deps.batchForm?.() ?? EMPTY_FORM;
    const marks = this.events.getSnapshot();
    return {
      ...form,
      events: [...marks.events],
      firstCrackTime: marks.firstCrackTime,
      phaseData: { ...marks.phase },
      selectedMachine: this.snapshot.machine?.id ?? null,
    };
  }

  private set(patch: Partial<LinkSnapshot>): void {
    if (this.disposed) return;
    this.snapshot = { ...this.snapshot, ...patch };
    this.listeners.forEach((listener) => listener());
  }
}
