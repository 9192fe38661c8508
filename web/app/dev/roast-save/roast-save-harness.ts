// The developer bench of the roast save path: a real session engine replays a recorded roast on virtual time and
// its End dialog saves through the page's own wiring, offline queue and synchronisation triggers included.
// Tests drive it through window.__cremaRoastSaveHarness.
import type { Locale } from '../../../frame/locale';
import { guardedLocalStorage } from '../../../frame/storage';
import { pendingCount, readQueue } from '../../../roast-log/offline-queue';
import type { SyncReport } from '../../../roast-log/offline-sync';
import { pageRoastLog, type PageRoastLog } from '../../../roast-log/page-roast-log';
import type { MachineProfile, RoastLogPayload } from '../../../roast-log/payload';
import { RoastSaveKept, sessionStore, type Notice, type SaveOutcome } from '../../../roast-log/save-roast';
import { eventColor, EVENT_LABELS } from '../../../roasting/events/event-labels';
import { pageSessionEffects } from '../../roasting/page-session-effects';
import { readSnapshot, type SnapshotForm } from '../../../roasting/session/recovery-snapshot';
import { RoastSession, type SourceHandle } from '../../../roasting/session/roast-session';
import { SNAPSHOT_KEY, type RoastEvent } from '../../../roasting/types';
import { VirtualTime } from './virtual-time';

export interface HarnessForm {
  logName: string;
  beanName: string;
  coffeeId: string;
  lotId: string;
  inputAmount: string;
  outputAmount: string;
  notes: string;
}

export interface HarnessState {
  form: HarnessForm;
  // 'ending': a roast waits in the End dialog for its save.
  phase: 'idle' | 'ending';
  samples: number;
  clientUuid: string | null;
  saving: boolean;
  syncing: boolean;
  pending: number;
  notices: Notice[];
}

export interface SaveSummary {
  kind: SaveOutcome['kind'] | 'noRoast';
  logId: string | null;
  notice: Notice | null;
  clientUuid: string | null;
}

export interface RoastSaveHarnessDriver {
  load(): Promise<{ samples: number; clientUuid: string | null }>;
  setForm(change: Partial<HarnessForm>): void;
  save(): Promise<SaveSummary>;
  sync(): Promise<SyncReport>;
  queue(): RoastLogPayload[];
  recover(): boolean;
  state(): HarnessState;
}

interface RecordedRoast {
  chargeAtSec: number;
  dropAtSec: number;
  points: { t: number; bt: number; et: number }[];
}

const EMPTY_FORM: HarnessForm = { logName: '', beanName: '', coffeeId: '', lotId: '', inputAmount: '', outputAmount: '', notes: '' };
export const HARNESS_MACHINE_ID = 'roast-save-harness';
const PROFILE: MachineProfile = { name: 'Harness', btEnabled: true, btUnit: '°C', etEnabled: true, etUnit: '°C' };
const MAX_NOTICES = 20;

// Fetched when the bench opens, so a roast can still be loaded after the network went away.
let recording: Promise<RecordedRoast> | null = null;
const recordedRoast = () =>
  (recording ??= import('../../../roasting/fixtures/events-model-roast.json').then((m) => m.default as RecordedRoast));

const event = (label: string, time: number): RoastEvent => ({ time, label, color: eventColor(label) });

export class RoastSaveHarness {
  private readonly wiring: PageRoastLog;
  private session: RoastSession | null = null;
  private source: SourceHandle | null = null;
  private events: RoastEvent[] = [];
  private state: HarnessState;
  private readonly subscribers = new Set<() => void>();

  constructor(
    locale: Locale,
    private readonly notify: (notice: Notice) => void,
  ) {
    this.wiring = pageRoastLog(locale);
    this.state = { form: EMPTY_FORM, phase: 'idle', samples: 0, clientUuid: null, saving: false, syncing: false, pending: 0, notices: [] };
    this.refreshPending();
  }

  // The screen's triggers: once on open and whenever the browser comes back online, both only with data
  // pending and no roast recording.
  open(): () => void {
    const onOnline = () => this.syncIfPending();
    window.addEventListener('online', onOnline);
    void recordedRoast();
    if (navigator.onLine) this.syncIfPending();
    return () => {
      window.removeEventListener('online', onOnline);
      this.dropSession();
    };
  }

  subscribe = (callback: () => void): (() => void) => {
    this.subscribers.add(callback);
    return () => this.subscribers.delete(callback);
  };

  getSnapshot = (): HarnessState => this.state;

  setForm(change: Partial<HarnessForm>): void {
    this.update({ form: { ...this.state.form, ...change } });
  }

  // Plays the recorded roast from the first reading to Drop and opens the End dialog.
  async load(): Promise<{ samples: number; clientUuid: string | null }> {
    const recorded = await recordedRoast();
    const start = Date.now();
    const time = new VirtualTime(start);
    const session = this.newSession(time);
    this.source = session.attach('simulation');
    this.events = [];
    for (const point of recorded.points) {
      time.advanceTo(start + point.t * 1000);
      this.source.push({ bt: point.bt, et: point.et, btRor: 0, etRor: 0, timestamp: time.now() });
      if (point.t === 0) session.start();
      if (point.t >= recorded.chargeAtSec && !session.getSnapshot().charged) {
        session.charge();
        this.events.push(event(EVENT_LABELS.CHARGE, 0));
      }
      if (point.t >= recorded.dropAtSec) {
        this.events.push(event(EVENT_LABELS.DROP, Math.round(point.t - recorded.chargeAtSec)));
        session.drop();
        break;
      }
    }
    session.end();
    this.showSession();
    return { samples: this.state.samples, clientUuid: this.state.clientUuid };
  }

  // After a crash or reload: the roast, its form and its client_uuid back from the crash-recovery snapshot.
  recover(): boolean {
    const stored = readSnapshot(guardedLocalStorage.getItem(SNAPSHOT_KEY));
    if (stored.kind !== 'offer') return false;
    const session = this.newSession(new VirtualTime(Date.now()));
    if (!session.recover(stored.snapshot)) return false;
    const s = stored.snapshot;
    this.events = Array.isArray(s.events) ? s.events : [];
    this.setForm({
      logName: s.logName ?? '',
      beanName: s.beanName ?? '',
      coffeeId: s.selectedCoffeeId ?? '',
      lotId: s.selectedLotId ?? '',
      inputAmount: s.inputAmount ?? '',
      outputAmount: s.outputAmount ?? '',
      notes: s.notes ?? '',
    });
    session.end();
    this.showSession();
    return true;
  }

  async save(): Promise<SaveSummary> {
    const session = this.session;
    if (!session || !session.getSnapshot().ending) return { kind: 'noRoast', logId: null, notice: null, clientUuid: null };
    const clientUuid = session.getSnapshot().clientUuid;
    const { form } = this.state;
    const coffeeId = form.coffeeId || null;
    const store = sessionStore(this.wiring.saver, {
      form: {
        logName: form.logName,
        beanName: form.beanName,
        beanTyped: !coffeeId && form.beanName.trim() !== '',
        beanId: null,
        coffeeId,
        lotId: form.lotId || null,
        inputAmount: form.inputAmount,
        outputAmount: form.outputAmount,
        unit: 'g',
        notes: form.notes,
      },
      events: this.events,
      firstCrackTime: null,
      profile: PROFILE,
      machineId: HARNESS_MACHINE_ID,
    });
    this.update({ saving: true });
    let outcome: SaveOutcome;
    try {
      outcome = (await session.save(store)) ?? { kind: 'ignored' };
    } catch (error) {
      if (!(error instanceof RoastSaveKept)) throw error;
      outcome = error.outcome;
    }
    const notice = 'notice' in outcome ? outcome.notice : null;
    if (notice) this.report(notice);
    this.update({ saving: false });
    this.showSession();
    this.refreshPending();
    return { kind: outcome.kind, logId: outcome.kind === 'saved' ? outcome.logId : null, notice, clientUuid };
  }

  async sync(): Promise<SyncReport> {
    this.update({ syncing: true });
    try {
      const report = await this.wiring.offlineSync.sync();
      if (report.kind === 'noData') this.report({ level: 'success', text: report.text });
      else if (report.kind === 'error') this.report({ level: 'error', text: report.text });
      else if (report.kind === 'done') this.report({ level: report.ok ? 'success' : 'error', text: report.text });
      return report;
    } finally {
      this.update({ syncing: false });
      this.refreshPending();
    }
  }

  queue(): RoastLogPayload[] {
    return readQueue(guardedLocalStorage);
  }

  asDriver(): RoastSaveHarnessDriver {
    return {
      load: () => this.load(),
      setForm: (change) => this.setForm(change),
      save: () => this.save(),
      sync: () => this.sync(),
      queue: () => this.queue(),
      recover: () => this.recover(),
      state: () => this.state,
    };
  }

  private recording(): boolean {
    const view = this.session?.getSnapshot();
    return Boolean(view && (view.roasting || view.monitoring));
  }

  private syncIfPending(): void {
    this.refreshPending();
    if (this.state.pending > 0 && !this.recording()) void this.sync();
  }

  private newSession(time: VirtualTime): RoastSession {
    this.dropSession();
    const session = new RoastSession(pageSessionEffects({ clock: time, timers: time }), {
      snapshotForm: () => this.snapshotForm(),
    });
    this.session = session;
    return session;
  }

  private dropSession(): void {
    this.source?.detach();
    this.session?.dispose();
    this.source = null;
    this.session = null;
  }

  private snapshotForm(): SnapshotForm {
    const { form } = this.state;
    return {
      logName: form.logName,
      beanName: form.beanName,
      selectedCoffeeId: form.coffeeId || null,
      selectedLotId: form.lotId || null,
      selectedBeanId: null,
      useCustomBean: !form.coffeeId,
      inputAmount: form.inputAmount,
      outputAmount: form.outputAmount,
      notes: form.notes,
      events: [...this.events],
      firstCrackTime: null,
      selectedMachine: HARNESS_MACHINE_ID,
      phaseData: null,
      bbpTargetTemp: null,
    };
  }

  private showSession(): void {
    const view = this.session?.getSnapshot();
    this.update({
      phase: view?.ending ? 'ending' : 'idle',
      samples: view?.ending ? view.curve.length : 0,
      clientUuid: view?.ending ? view.clientUuid : null,
    });
  }

  private refreshPending(): void {
    this.update({ pending: pendingCount(guardedLocalStorage) });
  }

  private report(notice: Notice): void {
    this.update({ notices: [notice, ...this.state.notices].slice(0, MAX_NOTICES) });
    this.notify(notice);
  }

  private update(change: Partial<HarnessState>): void {
    this.state = { ...this.state, ...change };
    for (const callback of this.subscribers) callback();
  }
}
