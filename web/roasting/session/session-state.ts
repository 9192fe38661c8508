// What the session engine shows and takes besides readings: its options, its notices, the control setpoints and
// the state snapshot the screens render.
import type { RoastSessionView } from '../types';
import type { ExtraChannelProfile, LiveValues } from './reading-intake';
import type { SnapshotForm } from './recovery-snapshot';
import type { RorRecord } from './ror-tracker';
import type { SessionSettings } from './settings';

export interface ControlSetpoints {
  gas: number;
  airflow: number;
  drum: number;
}

export type SessionNotice =
  | { key: 'toast.noMachineConnection' }
  | { key: 'toast.logDeleted' }
  | { key: 'toast.sessionRecovered'; savedAt: string }
  | { key: 'toast.sessionRecoverFailed'; error: string };

export interface RoastSessionOptions {
  settings?: Partial<SessionSettings>;
  // The machine profile's extra channels, for labels and units.
  extraChannels?: readonly ExtraChannelProfile[];
  // The batch form and event bookkeeping written into each crash-recovery snapshot.
  snapshotForm?: () => SnapshotForm;
  // Chart settings read again when the session returns to idle.
  reloadSettings?: () => Partial<SessionSettings>;
  // The data-silence watch of the serial manager: told of every reading.
  dataArrived?: (bt: number, et: number) => void;
  notify?: (notice: SessionNotice) => void;
}

// The view plus the rates' previous values and trends (`RorRecord`) and the flags the screens show.
export interface RoastSessionState extends RoastSessionView, RorRecord {
  tickCount: number;
  connected: boolean;
  manualEntry: boolean;
  manualEntryUsed: boolean;
  saving: boolean;
  hadGap: boolean;
  wentOffline: boolean;
  clientUuid: string | null;
  lastAutoSaveAt: string | null;
  setpoints: ControlSetpoints;
  settings: Readonly<SessionSettings>;
}

export const INITIAL_SETPOINTS: ControlSetpoints = { gas: 100, airflow: 110, drum: 46 };

export const ZERO_VALUES: LiveValues = {
  bt: 0,
  et: 0,
  btRor: null,
  etRor: null,
  gas: null,
  airflow: null,
  drumSpeed: null,
  extras: [],
};
