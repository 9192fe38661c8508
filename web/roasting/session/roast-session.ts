// The roast session engine: readings in through source handles, guarded live values, the pre-roast history, the
// roast clock and its tick, the command state machine, connection gaps, the crash-recovery snapshot and the
// session-storage mirrors. Marking events, phases and cremaDelta belong to their own modules, which listen here.
import type { Reading, SourceHandle } from '../../roaster/reading';
import { type FinishedRoast, type PreRoastHistoryEntry, type RoastSample, type RoastSessionListener } from '../types';
import { every, type SessionEffects } from './effects';
import { HiddenSamples } from './hidden-samples';
import { RoastClock } from './roast-clock';
import { SessionTimers, WakeLockHold } from './page-holds';
import { PreRoastHistory } from './pre-roast-history';
import { ConnectionGaps } from './connection-gaps';
import { RorTracker } from './ror-tracker';
import { SessionMirrors } from './session-mirrors';
import { isSampling, nextPhase, phaseFlags, type PhaseCommand, type PhaseFlags, type RoastPhase } from './roast-phase';
import {
  INITIAL_SETPOINTS,
  ZERO_VALUES,
  type ControlSetpoints,
  type RoastSessionOptions,
  type RoastSessionState,
} from './session-state';
import { bridgeSetpoints, sampleAt, takeReading, type ExtraChannelProfile, type LiveValues, type SourceKind } from './reading-intake';
import { EMPTY_FORM, RecoveryStore, recoveredEngine, roastSnapshot, type RoastSnapshot } from './recovery-snapshot';
import { finiteOr } from './finite-or';
import { SourceAttachments } from './source-attachments';
import {
  CONNECTION_POLL_MS,
  DEFAULT_SESSION_SETTINGS,
  mergeSettings,
  PRE_ROAST_HISTORY_STORED,
  type SessionSettings,
} from './settings';
import { decimateCurve } from './curve-snapshot';

export { LIVE_TEMPS_KEY, PRE_ROAST_HISTORY_KEY, ROR_DATA_KEY } from './session-mirrors';

export type { SourceHandle } from '../../roaster/reading';
export type { ControlSetpoints, RoastSessionOptions, RoastSessionState, SessionNotice } from './session-state';


export class RoastSession {
  private settings: SessionSettings;
  private channels: readonly ExtraChannelProfile[];

  private phase: RoastPhase = 'idle';
  private manualEntry = false;
  private manualEntryUsed = false;
  private wentOffline = false;
  private hadSource = false;
  private connected = false;
  private pageHidden = false;

  private readonly clock = new RoastClock();
  private curve: RoastSample[] = [];
  private readonly gaps = new ConnectionGaps();
  private readonly mirrors: SessionMirrors;
  private readonly recovery: RecoveryStore;
  private readonly hidden = new HiddenSamples();
  private readonly history = new PreRoastHistory();
  private clientUuid: string | null = null;
  private lastAutoSaveAt: string | null = null;

  private live: LiveValues = { ...ZERO_VALUES };
  private readonly ror: RorTracker;
  private lastReadingAt: number | null = null;
  private setpoints: ControlSetpoints = { ...INITIAL_SETPOINTS };

  private readonly sources = new SourceAttachments(
    (kind, reading, first) => {
      if (kind === 'bridge' && first) this.setpoints = bridgeSetpoints(reading, this.setpoints);
      this.intake(kind, reading);
    },
    () => this.refreshConnected(),
  );
  private readonly listeners = new Set<RoastSessionListener>();
  private readonly subscribers = new Set<() => void>();
  private state: RoastSessionState | null = null;
  private readonly timers: SessionTimers;
  private readonly wakeLock: WakeLockHold;
  private readonly stopPoll: () => void;

  constructor(
    private readonly effects: SessionEffects,
    private readonly options: RoastSessionOptions = {},
  ) {
    this.settings = mergeSettings(DEFAULT_SESSION_SETTINGS, options.settings ?? {});
    this.channels = options.extraChannels ?? [];
    this.ror = new RorTracker(this.settings);
    this.mirrors = new SessionMirrors(effects.session);
    this.recovery = new RecoveryStore(effects.local);
    this.timers = new SessionTimers(effects.timers);
    this.wakeLock = new WakeLockHold(effects.wakeLock);
    this.restoreMirrors();
    this.stopPoll = every(effects.timers, CONNECTION_POLL_MS, () => this.beat());
  }

  dispose(): void {
    this.mirrors.flush();
    this.stopPoll();
    this.timers.stop();
    this.wakeLock.release();
    this.listeners.clear();
    this.subscribers.clear();
  }

  // ---- outputs ----

  subscribe = (callback: () => void): (() => void) => {
    this.subscribers.add(callback);
    return () => this.subscribers.delete(callback);
  };

  getSnapshot = (): RoastSessionState => {
    this.state ??= this.buildState();
    return this.state;
  };

  addListener(listener: RoastSessionListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get preRoastHistory(): readonly PreRoastHistoryEntry[] {
    return this.history.all;
  }

  // The curve thinned for live sharing; the newest point is always kept.
  curveSnapshot(maxPoints = 600): RoastSample[] {
    return decimateCurve(this.curve, maxPoints);
  }

  // What the event bookkeeping drives: automatic Charge and Drop, and moving the Charge mark.
  eventControl() {
    return {
      now: () => this.effects.clock.now(),
      preRoastHistory: (): readonly PreRoastHistoryEntry[] => this.history.all,
      updateInterval: () => this.settings.updateInterval,
      chargeDetected: (detected: { peakTime: number; elapsed: number }) =>
        this.charge({ origin: detected.peakTime, elapsedSeconds: detected.elapsed }),
      pauseRecording: () => this.pause(),
      shiftCharge: (seconds: number) => this.shiftCharge(seconds),
    };
  }

  abortConfirmationKey(): 'confirm.abortRoasting' | 'confirm.cancelPrep' {
    return this.is.charged ? 'confirm.abortRoasting' : 'confirm.cancelPrep';
  }

  // ---- sources ----

  attach(kind: SourceKind): SourceHandle {
    return this.sources.attach(kind);
  }

  // Once when the live screen opens: the serial manager's own history and latest reading.
  seedFromSerial(history: readonly PreRoastHistoryEntry[], latest: Reading | null): void {
    if (history.length > 0) this.history.replace(history);
    if (latest) {
      this.live = { ...this.live, bt: finiteOr(latest.bt, this.live.bt), et: finiteOr(latest.et, this.live.et) };
    }
    this.changed();
  }

  startManualEntry(): void {
    this.manualEntry = true;
    this.refreshConnected();
  }

  stopManualEntry(): void {
    this.manualEntry = false;
    this.refreshConnected();
  }

  // Typed values bypass the spike filter: the user means them.
  recordManual(bt: number, et: number): void {
    if (!this.manualEntry) return;
    const accept = (v: number) => Number.isFinite(v) && v > 0;
    if (!accept(bt) && !accept(et)) return;
    this.manualEntryUsed = true;
    this.setTemperatures(accept(bt) ? bt : this.live.bt, accept(et) ? et : this.live.et);
  }

  setControlSetpoints(setpoints: Partial<ControlSetpoints>): void {
    this.setpoints = { ...this.setpoints, ...setpoints };
    this.changed();
  }

  // A control change the user noted (chart menu): shown and sampled until the roaster reports its own value.
  showControlValues(values: Partial<Pick<LiveValues, 'gas' | 'airflow' | 'drumSpeed'>>): void {
    this.live = { ...this.live, ...values };
    this.changed();
  }

  setExtraChannels(channels: readonly ExtraChannelProfile[]): void {
    this.channels = channels;
  }

  // ---- page conditions ----

  setPageHidden(hidden: boolean): void {
    this.pageHidden = hidden;
    if (hidden) return;
    this.wakeLock.reassert();
    this.hidden.mergeInto(this.curve);
    this.changed();
  }

  setOnline(online: boolean): void {
    if (!online && this.is.roasting) this.wentOffline = true;
  }

  setSettings(change: Partial<SessionSettings>): void {
    this.settings = mergeSettings(this.settings, change);
    this.ror.resize(this.settings);
    this.syncTimers(true);
    this.changed();
  }

  isAutoSaveEnabled(): boolean {
    return this.recovery.enabled;
  }

  setAutoSaveEnabled(enabled: boolean): void {
    this.recovery.setEnabled(enabled);
    this.syncTimers(true);
  }

  // ---- commands ----

  prepare(): void {
    const to = nextPhase(this.phase, 'prepare');
    if (!to || !this.requireSource()) return;
    this.clearRoast();
    this.phase = to;
    this.curve = this.history.toSamples(this.history.newest?.time ?? 0);
    this.afterCommand('prepare');
  }

  start(): void {
    const to = nextPhase(this.phase, 'start');
    if (!to || !this.requireSource()) return;
    this.clearRoast();
    this.curve = this.history.toSamples(this.effects.clock.now());
    this.phase = to;
    this.manualEntryUsed = false;
    this.clientUuid = this.effects.uuid();
    this.afterCommand('start');
  }

  // `origin` (wall-clock ms) and `elapsedSeconds` come from automatic Charge: time 0 sits at the detected peak.
  charge(detected?: { origin: number; elapsedSeconds: number }): void {
    const to = nextPhase(this.phase, 'charge');
    if (!to) return;
    const now = this.effects.clock.now();
    this.curve = this.history.toSamples(detected?.origin ?? this.history.newest?.time ?? now);
    this.clock.charge(now, detected?.elapsedSeconds ?? 0);
    this.ror.clearSmoothing();
    this.hidden.clear();
    this.phase = to;
    this.clientUuid ??= this.effects.uuid();
    this.afterCommand('charge', { automatic: !!detected });
  }

  // The Drop button: the listeners mark the event, the session stops sampling.
  drop(): void {
    if (!this.enter('drop')) return;
    this.afterCommand('drop');
  }

  // Automatic Drop: the detector has marked the event already.
  pause(): void {
    if (!this.enter('drop')) return;
    this.syncTimers();
    this.changed();
  }

  resume(): void {
    if (!this.enter('resume')) return;
    this.syncTimers();
    this.changed();
  }

  end(): void {
    if (!this.enter('end')) return;
    this.clock.markEnd();
    this.settle();
  }

  cancelEnd(): void {
    if (!this.enter('cancelEnd')) return;
    this.clock.cancelEnd();
    this.settle();
  }

  // Hands the finished roast to the save step; the session returns to idle only when it succeeds.
  async save<T>(store: (roast: FinishedRoast) => Promise<T>): Promise<T | undefined> {
    if (!this.enter('save')) return undefined;
    this.changed();
    try {
      const result = await store(this.finishedRoast());
      this.enter('saved');
      this.resetToIdle();
      return result;
    } catch (error) {
      this.enter('saveFailed');
      throw error;
    } finally {
      this.changed();
    }
  }

  discard(): void {
    if (!this.enter('discard')) return;
    this.resetToIdle();
    this.options.notify?.({ key: 'toast.logDeleted' });
  }

  abort(): void {
    if (!this.enter('abort')) return;
    this.resetToIdle();
  }

  // Moving the Charge mark by `seconds` (the event list's edit of "Charge"): the whole roast shifts with it.
  // On a roast started without Charge, the Charge mark placed and moved by hand starts the roast clock: curve
  // time 0 is the moment of Start until then.
  shiftCharge(seconds: number): void {
    if (!Number.isFinite(seconds)) return;
    if (this.clock.chargeInstant === null && !this.enter('placeCharge')) return;
    this.clock.shiftCharge(this.effects.clock.now(), seconds, this.settings.updateInterval);
    for (const sample of this.curve) sample.time -= seconds;
    this.changed();
  }

  // ---- crash recovery ----

  // On opening the live screen: the snapshot worth offering, or null after clearing what is left.
  openScreen(): RoastSnapshot | null {
    const offered = this.recovery.offer();
    if (offered) return offered;
    this.mirrors.remove();
    this.clearLiveValues();
    this.changed();
    return null;
  }

  // Restores the engine's part of a snapshot; the caller restores the form and the event bookkeeping from it.
  recover(snapshot: RoastSnapshot): boolean {
    try {
      const engine = recoveredEngine(snapshot);
      this.curve = engine.curve;
      this.live = { ...this.live, bt: engine.bt, et: engine.et };
      this.ror.restart(engine.btRor, engine.etRor);
      this.clientUuid = engine.clientUuid ?? this.effects.uuid();
      const charged = engine.charged && this.enter('recover');
      this.clock.restore(this.effects.clock.now(), engine.elapsed, engine.tickCount, charged);
      this.settle();
      this.options.notify?.({ key: 'toast.sessionRecovered', savedAt: String(snapshot.savedAt ?? '') });
      return true;
    } catch (error) {
      const name = error instanceof Error && error.name ? error.name : 'RECOVERY_ERROR';
      this.options.notify?.({ key: 'toast.sessionRecoverFailed', error: name });
      return false;
    }
  }

  dismissRecovery(): void {
    this.recovery.remove();
    this.mirrors.remove();
  }

  // ---- internals: readings ----

  private intake(kind: SourceKind, reading: Reading): void {
    this.options.dataArrived?.(reading.bt, reading.et);
    const now = this.effects.clock.now();
    // Arrival times, not the reading's own timestamps: a source's clock may step back, ours does not.
    const seconds = this.lastReadingAt === null ? 0 : Math.max(0, (now - this.lastReadingAt) / 1000);
    this.lastReadingAt = now;
    const next = takeReading(kind, this.live, reading, seconds, this.channels);
    const { bt, et } = next;
    this.live = { ...next, bt: this.live.bt, et: this.live.et };
    if (!this.is.roasting && next.btRor !== null && next.etRor !== null) this.ror.show(next.btRor, next.etRor);
    this.setTemperatures(bt, et);
    if (kind === 'serial' && this.pageHidden && this.is.charged) this.bufferHidden(now);
  }

  private setTemperatures(bt: number, et: number): void {
    const moved = bt !== this.live.bt || et !== this.live.et;
    this.live = { ...this.live, bt, et };
    if (moved) {
      if (bt > 0 || et > 0) this.mirrors.noteTemperatures(bt, et);
      if (this.connected && (this.phase === 'idle' || this.phase === 'monitoring')) this.updateHistory();
      const view = this.getSnapshot();
      for (const l of this.listeners) l.onTemperatures?.(bt, et, view);
    }
    this.changed();
  }

  private updateHistory(): void {
    const now = this.effects.clock.now();
    const { bt, et } = this.live;
    this.history.add(now, bt, et);
    const ror = this.history.ror(now, bt, et, this.settings.rorInterval);
    if (ror) this.ror.apply(ror.bt, ror.et, 0.5);
    this.mirrors.noteHistory(this.history.all.slice(-PRE_ROAST_HISTORY_STORED));
    this.mirrors.noteRor(this.ror.record());
    if (this.phase === 'monitoring') this.curve = this.history.toSamples(this.history.newest?.time ?? now);
    this.state = null;
  }

  private bufferHidden(now: number): void {
    const time = this.clock.at(now);
    if (time === null) return;
    this.hidden.add(time, this.settings.updateInterval || 0.5, (t) => sampleAt(t, this.live, this.ror, ZERO_VALUES, now));
  }

  // ---- internals: the tick ----

  private tick(): void {
    const now = this.effects.clock.now();
    const r = this.clock.tick(now, this.settings.updateInterval, this.is.charged);
    const { bt, et } = this.ror.smoothTemperatures(this.live.bt, this.live.et, this.settings.tempSmoothing);
    this.ror.lookBack(this.curve, r, bt, et, this.settings);
    const gapOpen = this.gaps.open !== undefined;
    const last = this.curve[this.curve.length - 1];
    if (!this.pageHidden && !gapOpen && (!last || r >= last.time)) this.curve.push(sampleAt(r, { bt, et }, this.ror, this.live, now));
    this.mirrors.noteRor(this.ror.record());
    this.mirrors.flush();
    this.state = null;
    const view = this.getSnapshot();
    for (const l of this.listeners) l.onTick?.(r, bt, view);
    this.changed();
  }

  // ---- internals: connection, timers, storage ----

  // Between roast ticks the connection poll is the session's tick for the mirrors.
  private beat(): void {
    this.refreshConnected();
    if (!isSampling(this.phase)) this.mirrors.flush();
  }

  private refreshConnected(): void {
    const { connections } = this.effects;
    const shared = connections.serialConnected() || connections.bridgeConnected();
    const connected = shared || this.manualEntry || this.sources.connectedCount > 0;
    const flipped = connected !== this.connected;
    this.connected = connected;
    if (this.is.roasting || this.is.ending) this.gaps.track(this.connected, this.hadSource, this.clock.elapsed);
    if (connected) this.hadSource = true;
    if (flipped) this.changed();
  }

  private requireSource(): boolean {
    this.refreshConnected();
    if (this.connected) return true;
    this.options.notify?.({ key: 'toast.noMachineConnection' });
    return false;
  }

  private syncTimers(restart = false): void {
    const sampling = isSampling(this.phase);
    const tick = { ms: this.settings.updateInterval * 1000, run: () => this.tick() };
    const autoSave = { ms: this.settings.autoSaveInterval * 1000, run: () => this.autoSave() };
    this.timers.sync(sampling, restart, tick, sampling && this.recovery.enabled ? autoSave : null);
  }

  private syncWakeLock(): void {
    this.wakeLock.want(this.is.roasting || this.is.monitoring);
  }

  private settle(): void {
    this.syncTimers();
    this.syncWakeLock();
    this.changed();
  }

  private autoSave(): void {
    if (!isSampling(this.phase) || !this.recovery.enabled) return;
    const savedAt = new Date(this.effects.clock.now()).toISOString();
    const snapshot = roastSnapshot(this.options.snapshotForm?.() ?? EMPTY_FORM, {
      elapsed: this.clock.elapsed,
      curve: this.curve,
      bt: this.live.bt,
      et: this.live.et,
      btRor: this.ror.bt,
      etRor: this.ror.et,
      clientUuid: this.clientUuid,
    }, savedAt);
    try {
      this.recovery.write(snapshot);
      this.lastAutoSaveAt = savedAt;
      this.changed();
    } catch (error) {
      this.effects.log('[roastSession] 자동 저장 실패', error);
    }
  }

  private restoreMirrors(): void {
    const { temps, ror, history } = this.mirrors.read();
    if (temps) this.live = { ...this.live, bt: finiteOr(temps.bt, 0), et: finiteOr(temps.et, 0) };
    if (ror) this.ror.restore(ror);
    if (history) this.history.replace(history);
  }

  // ---- internals: state ----

  private finishedRoast(): FinishedRoast {
    return {
      curve: [...this.curve],
      ...this.gaps.summary(this.clock.elapsed),
      clientUuid: this.clientUuid,
      manualEntry: this.manualEntryUsed,
      wentOffline: this.wentOffline,
      elapsedSeconds: this.clock.elapsed,
    };
  }

  private clearLiveValues(): void {
    this.live = { ...ZERO_VALUES };
    this.ror.reset();
  }

  // What Prepare and Start clear: the roast so far, not the readings.
  private clearRoast(): void {
    this.curve = [];
    this.hidden.clear();
    this.ror.reset();
    this.clock.restart();
  }

  private resetToIdle(): void {
    this.phase = 'idle';
    this.manualEntryUsed = this.wentOffline = this.hadSource = false;
    this.clock.clear();
    this.clientUuid = null;
    this.clearRoast();
    this.gaps.clear();
    this.history.clear();
    this.clearLiveValues();
    this.recovery.remove();
    this.mirrors.remove();
    const reloaded = this.options.reloadSettings?.();
    if (reloaded) this.setSettings(reloaded);
    this.afterCommand('reset');
  }

  private afterCommand(command: 'prepare' | 'start' | 'charge' | 'drop' | 'reset', detail?: { automatic?: boolean }): void {
    this.syncTimers();
    this.syncWakeLock();
    this.state = null;
    const view = this.getSnapshot();
    for (const l of this.listeners) l.onCommand?.(command, view, detail);
    this.changed();
  }

  private get is(): PhaseFlags {
    return phaseFlags(this.phase);
  }

  // Moves to the phase `command` leads to; false, and no move, where it does not apply.
  private enter(command: PhaseCommand): boolean {
    const to = nextPhase(this.phase, command);
    if (to) this.phase = to;
    return to !== null;
  }

  private changed(): void {
    this.state = null;
    for (const callback of this.subscribers) callback();
  }

  private buildState(): RoastSessionState {
    return {
      ...this.is,
      chargeInstant: this.clock.chargeInstant,
      elapsedSeconds: this.clock.elapsed,
      bt: this.live.bt,
      et: this.live.et,
      gas: this.live.gas,
      airflow: this.live.airflow,
      drumSpeed: this.live.drumSpeed,
      extras: this.live.extras,
      curve: this.curve,
      gaps: this.gaps.list,
      ...this.ror.record(),
      tickCount: this.clock.tickCount,
      connected: this.connected,
      manualEntry: this.manualEntry,
      manualEntryUsed: this.manualEntryUsed,
      hadGap: this.gaps.hadGap,
      wentOffline: this.wentOffline,
      clientUuid: this.clientUuid,
      lastAutoSaveAt: this.lastAutoSaveAt,
      setpoints: this.setpoints,
      settings: this.settings,
    };
  }
}
