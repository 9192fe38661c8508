// The live cremaDelta indicator of one screen: feeds the engine from the session's readings, computes once a
// second, keeps the live Δ series, and reads it against the usual-range profile. Subscribe/getSnapshot for React.
import type { Clock, TimerHandle, Timers } from '../../roaster/effects';
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';
import type { PhaseData, RoastSessionListener, RoastSessionView } from '../types';
import {
  BandDeparture,
  evaluateBand,
  firstCrackEstimate,
  LiveDeltaSeries,
  type BandNotice,
  type BandReading,
  type FirstCrackEstimate,
  type LiveDeltaPoint,
} from './band';
import { loadCremaDeltaConfig, saveCremaDeltaConfig, type CremaDeltaConfig } from './config';
import { CremaDeltaEngine, type CremaDeltaResult } from './engine';
import {
  emptyProfileState,
  fetchProfile,
  isFirstOfDay,
  pageRoastLogLoader,
  type ProfileFetchState,
  type ProfileRequest,
  type RoastLogLoader,
} from './profile-request';

export const COMPUTE_PERIOD_MS = 1000;

export interface CremaDeltaSnapshot {
  result: CremaDeltaResult | null;
  config: CremaDeltaConfig;
  live: readonly LiveDeltaPoint[];
  band: BandReading | null;
  notice: BandNotice | null;
  firstCrackEstimate: FirstCrackEstimate | null;
  profile: ProfileFetchState;
  firstOfDay: boolean | null;
}

export interface CremaDeltaDeps {
  clock: Clock;
  timers: Timers;
  // Past roasts; the page's cloud client when not given.
  loader?: RoastLogLoader;
  // The roast's phase record, for the First Crack estimate (from the event bookkeeping).
  phase: () => PhaseData | null;
  store?: KeyValueStore;
}

export class CremaDeltaIndicator implements RoastSessionListener {
  private readonly engine: CremaDeltaEngine;
  private readonly store: KeyValueStore;
  private readonly loader: RoastLogLoader;
  private config: CremaDeltaConfig;
  private readonly live = new LiveDeltaSeries();
  private readonly departure = new BandDeparture();
  private view: RoastSessionView | null = null;
  private timer: TimerHandle | null = null;
  private profileRequestId = 0;
  private snapshot: CremaDeltaSnapshot;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: CremaDeltaDeps) {
    this.store = deps.store ?? guardedLocalStorage;
    this.loader = deps.loader ?? pageRoastLogLoader;
    this.config = loadCremaDeltaConfig(this.store);
    this.engine = new CremaDeltaEngine(this.config);
    this.snapshot = {
      result: null,
      config: this.config,
      live: this.live.list(),
      band: null,
      notice: null,
      firstCrackEstimate: null,
      profile: emptyProfileState(),
      firstOfDay: null,
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): CremaDeltaSnapshot => this.snapshot;

  onTemperatures(bt: number, et: number, view: RoastSessionView): void {
    this.view = view;
    if (bt > 0 || et > 0) this.engine.push(this.deps.clock.now(), et, bt);
  }

  onTick(_r: number, _bt: number, view: RoastSessionView): void {
    this.view = view;
  }

  onCommand(command: 'prepare' | 'start' | 'charge' | 'drop' | 'reset', view: RoastSessionView): void {
    this.view = view;
    if (command !== 'charge') return;
    // A second batch of the visit starts its Δ line and First Crack window from nothing.
    this.engine.reset();
    this.departure.reset();
    this.live.clear();
    this.publish({ live: this.live.list(), band: null, notice: null, firstCrackEstimate: null });
  }

  start(): void {
    if (this.timer !== null) return;
    const next = () => {
      this.timer = this.deps.timers.setTimeout(() => {
        this.step(this.deps.clock.now());
        next();
      }, COMPUTE_PERIOD_MS);
    };
    next();
  }

  stop(): void {
    if (this.timer !== null) this.deps.timers.clearTimeout(this.timer);
    this.timer = null;
    this.profileRequestId++;
  }

  // One computation: the engine result, the live Δ point, the band reading and the First Crack estimate.
  step(now: number): void {
    const result = this.engine.compute(now);
    const view = this.view;
    const charged = !!view?.charged;
    const elapsed = view?.elapsedSeconds ?? 0;
    if (charged && view?.roasting) this.live.add(elapsed, result.delta);
    const { profile } = this.snapshot.profile;
    const band = charged && profile ? evaluateBand(profile, result.delta, elapsed, this.snapshot.firstOfDay) : null;
    const notice = charged ? this.departure.update(band, result.delta, elapsed) : null;
    const phase = this.deps.phase();
    const estimate =
      charged && phase?.firstCrackTime === null
        ? firstCrackEstimate(profile, phase.dryEndTime, this.live.list(), elapsed)
        : null;
    this.publish({ result, band, notice, firstCrackEstimate: estimate, live: this.live.list() });
  }

  setConfig(patch: Partial<CremaDeltaConfig>): void {
    this.config = { ...this.config, ...patch };
    this.engine.setConfig(this.config);
    saveCremaDeltaConfig(this.config, this.store);
    this.publish({ config: this.config });
  }

  // Never while recording: the band must not shift under a roast.
  async requestProfile(request: ProfileRequest): Promise<void> {
    if (this.view?.roasting) return;
    const id = ++this.profileRequestId;
    this.publish({ profile: { ...this.snapshot.profile, loading: true } });
    const state = await fetchProfile(request, this.loader, this.store);
    if (id === this.profileRequestId) this.publish({ profile: state });
  }

  async determineFirstOfDay(userId: string): Promise<void> {
    const firstOfDay = await isFirstOfDay(this.loader, userId, new Date(this.deps.clock.now()));
    this.publish({ firstOfDay });
  }

  private publish(patch: Partial<CremaDeltaSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of [...this.listeners]) listener();
  }
}
