// The crash-recovery snapshot under "autoSaveRoastingSession": its shape, its place in local storage, how it is
// read back and which snapshots are worth offering. Writing it on a timer and restoring from it is the session's job.
import { SNAPSHOT_KEY, type PhaseData, type RoastEvent, type RoastSample } from '../types';
import type { KeyValueStore } from './effects';
import { finiteOr } from './finite-or';

export const AUTO_SAVE_ENABLED_KEY = 'autoSaveEnabled';

// The batch form's fields and the event bookkeeping, supplied by the live screen at each write.
export interface SnapshotForm {
  logName: string;
  beanName: string;
  selectedCoffeeId: string | null;
  selectedLotId: string | null;
  selectedBeanId: string | null;
  useCustomBean: boolean;
  inputAmount: string;
  outputAmount: string;
  notes: string;
  events: RoastEvent[];
  firstCrackTime: number | null;
  selectedMachine: unknown;
  phaseData: PhaseData | null;
  bbpTargetTemp: number | null;
}

export interface RoastSnapshot extends SnapshotForm {
  elapsedTime: number;
  sampleCount: number;
  temperatureData: RoastSample[];
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  savedAt: string;
  isRoasting: true;
  // The roast's idempotency key, so a recovered roast saved again is stored once.
  clientUuid: string | null;
}

export const EMPTY_FORM: SnapshotForm = {
  logName: '',
  beanName: '',
  selectedCoffeeId: null,
  selectedLotId: null,
  selectedBeanId: null,
  useCustomBean: false,
  inputAmount: '',
  outputAmount: '',
  notes: '',
  events: [],
  firstCrackTime: null,
  selectedMachine: null,
  phaseData: null,
  bbpTargetTemp: null,
};

export type StoredSnapshot =
  | { kind: 'none' }
  | { kind: 'unreadable' }
  | { kind: 'stale' }
  | { kind: 'offer'; snapshot: RoastSnapshot };

export function readSnapshot(text: string | null): StoredSnapshot {
  if (!text) return { kind: 'none' };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: 'unreadable' };
  }
  if (!value || typeof value !== 'object') return { kind: 'unreadable' };
  const snapshot = value as Partial<RoastSnapshot>;
  const curve = snapshot.temperatureData;
  const offered = snapshot.isRoasting === true && Array.isArray(curve) && curve.length > 0;
  return offered ? { kind: 'offer', snapshot: snapshot as RoastSnapshot } : { kind: 'stale' };
}

export class RecoveryError extends Error {
  override name = 'RECOVERY_ERROR';
}

const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);

// The stored curve checked point by point: a recovered roast must not bring NaN or time travel into the engine.
export function recoveredCurve(data: unknown[]): RoastSample[] {
  let last = -Infinity;
  return data.map((value, index) => {
    const s = value as Partial<RoastSample>;
    if (!s || !finite(s.time) || !finite(s.bt) || !finite(s.et) || s.time < last) {
      throw new RecoveryError(`temperatureData[${index}] is not a curve point`);
    }
    last = s.time;
    const orNull = (n: unknown) => (finite(n) ? n : null);
    return {
      time: s.time,
      bt: s.bt,
      et: s.et,
      btRor: finite(s.btRor) ? s.btRor : 0,
      etRor: finite(s.etRor) ? s.etRor : 0,
      power: orNull(s.power),
      airflow: orNull(s.airflow),
      drumSpeed: orNull(s.drumSpeed),
      gas: orNull(s.gas),
      timestamp: typeof s.timestamp === 'string' ? s.timestamp : '',
    };
  });
}

export function hasChargeEvent(events: unknown): boolean {
  return Array.isArray(events) && events.some((e) => (e as RoastEvent | null)?.label === 'Charge');
}

// The engine's part of a snapshot, checked: a curve that is not one throws RecoveryError.
export interface RecoveredEngine {
  curve: RoastSample[];
  elapsed: number;
  tickCount: number;
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  clientUuid: string | null;
  charged: boolean;
}

export type EngineValues = Omit<RecoveredEngine, 'tickCount' | 'charged'>;

export function roastSnapshot(form: SnapshotForm, engine: EngineValues, savedAt: string): RoastSnapshot {
  return {
    ...form,
    elapsedTime: engine.elapsed,
    sampleCount: engine.curve.length,
    temperatureData: engine.curve,
    bt: engine.bt,
    et: engine.et,
    btRor: engine.btRor,
    etRor: engine.etRor,
    savedAt,
    isRoasting: true,
    clientUuid: engine.clientUuid,
  };
}

export function recoveredEngine(snapshot: RoastSnapshot): RecoveredEngine {
  const curve = recoveredCurve(snapshot.temperatureData);
  return {
    curve,
    elapsed: Math.max(0, Math.floor(finiteOr(snapshot.elapsedTime, 0))),
    tickCount: Math.max(0, Math.floor(finiteOr(snapshot.sampleCount, curve.length))),
    bt: finiteOr(snapshot.bt, 0),
    et: finiteOr(snapshot.et, 0),
    btRor: finiteOr(snapshot.btRor, 0),
    etRor: finiteOr(snapshot.etRor, 0),
    clientUuid: typeof snapshot.clientUuid === 'string' ? snapshot.clientUuid : null,
    charged: hasChargeEvent(snapshot.events),
  };
}

export class RecoveryStore {
  constructor(private readonly local: KeyValueStore) {}

  get enabled(): boolean {
    return this.local.getItem(AUTO_SAVE_ENABLED_KEY) !== 'false';
  }

  setEnabled(enabled: boolean): void {
    this.local.setItem(AUTO_SAVE_ENABLED_KEY, String(enabled));
    if (!enabled) this.remove();
  }

  // The snapshot worth offering, or null after removing whatever else is stored.
  offer(): RoastSnapshot | null {
    const stored = readSnapshot(this.local.getItem(SNAPSHOT_KEY));
    if (stored.kind === 'offer') return stored.snapshot;
    if (stored.kind !== 'none') this.remove();
    return null;
  }

  write(snapshot: RoastSnapshot): void {
    this.local.setItem(SNAPSHOT_KEY, JSON.stringify(snapshot));
  }

  remove(): void {
    this.local.removeItem(SNAPSHOT_KEY);
  }
}
