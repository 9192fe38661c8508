// The record one saved roast becomes: the columns sent to the cloud, queued offline and copied to the local
// backup, and the normalisation every payload passes before it leaves the page.
import { round2 } from '../inventory/quantities';
import type { RoastEvent, RoastSample } from '../roasting/types';

export const SAVE_PAYLOAD_COLUMNS = [
  'user_id', 'log_name', 'bean_name', 'bean_id', 'coffee_id', 'green_bean_lot_id', 'input_amount', 'output_amount',
  'notes', 'events', 'temperature_data', 'elapsed_time', 'is_manual_entry', 'first_crack_time', 'machine',
  'machine_config', 'input_temp', 'output_temp', 'is_hidden', 'client_uuid',
] as const;

// What the roast log shows for a roast whose green bean was left blank, in either language.
export const NO_BEAN_NAME = '미입력';

export interface MachineConfig {
  name: string;
  btEnabled: boolean;
  btUnit: string;
  etEnabled: boolean;
  etUnit: string;
  airEnabled: boolean;
  airUnit: string;
  drumEnabled: boolean;
  drumUnit: string;
  gasEnabled: boolean;
  gasUnit: string;
}

export interface RoastLogPayload {
  user_id: string | null;
  log_name: string;
  bean_name: string;
  bean_id: string | null;
  coffee_id: string | null;
  green_bean_lot_id: string | null;
  input_amount: number | null;
  output_amount: number | null;
  notes: string;
  events: RoastEvent[];
  temperature_data: RoastSample[];
  elapsed_time: number;
  is_manual_entry: boolean;
  first_crack_time: number | null;
  machine: string;
  machine_config: MachineConfig | null;
  input_temp: number;
  output_temp: number;
  is_hidden: boolean;
  client_uuid: string | null;
}

const identifier = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const numeric = (value: unknown): number | null => {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? n : null;
};
const rounded = (value: unknown): number => Math.round(numeric(value) ?? 0);
const amount = (value: unknown): number | null => {
  const n = numeric(value);
  return n === null ? null : round2(n);
};
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const list = <T>(value: unknown): T[] => (Array.isArray(value) ? [...(value as T[])] : []);

// Queued payloads may come from older pages, so anything is accepted and only the listed columns survive.
export function normalizePayload(raw: Readonly<Record<string, unknown>>): RoastLogPayload {
  const firstCrack = numeric(raw.first_crack_time);
  const config = raw.machine_config;
  return {
    user_id: identifier(raw.user_id),
    log_name: text(raw.log_name),
    bean_name: text(raw.bean_name),
    bean_id: identifier(raw.bean_id),
    coffee_id: identifier(raw.coffee_id),
    green_bean_lot_id: identifier(raw.green_bean_lot_id),
    input_amount: amount(raw.input_amount),
    output_amount: amount(raw.output_amount),
    notes: text(raw.notes),
    events: list<RoastEvent>(raw.events),
    temperature_data: list<RoastSample>(raw.temperature_data),
    elapsed_time: rounded(raw.elapsed_time),
    is_manual_entry: raw.is_manual_entry === true,
    first_crack_time: firstCrack === null || Math.round(firstCrack) === 0 ? null : Math.round(firstCrack),
    machine: text(raw.machine),
    machine_config: config && typeof config === 'object' && !Array.isArray(config) ? (config as MachineConfig) : null,
    input_temp: rounded(raw.input_temp),
    output_temp: rounded(raw.output_temp),
    is_hidden: raw.is_hidden === true,
    client_uuid: identifier(raw.client_uuid),
  };
}

// The roaster profile as the live screen knows it; flags and units may be missing.
export interface MachineProfile {
  name?: string;
  btEnabled?: boolean;
  btUnit?: string;
  etEnabled?: boolean;
  etUnit?: string;
  airEnabled?: boolean;
  airUnit?: string;
  drumEnabled?: boolean;
  drumUnit?: string;
  gasEnabled?: boolean;
  gasUnit?: string;
}

export function machineConfig(profile: MachineProfile | null | undefined): MachineConfig | null {
  if (!profile) return null;
  return {
    name: profile.name ?? '',
    btEnabled: profile.btEnabled ?? false,
    btUnit: profile.btUnit ?? '',
    etEnabled: profile.etEnabled ?? false,
    etUnit: profile.etUnit ?? '',
    airEnabled: profile.airEnabled ?? false,
    airUnit: profile.airUnit ?? '',
    drumEnabled: profile.drumEnabled ?? false,
    drumUnit: profile.drumUnit ?? '',
    gasEnabled: profile.gasEnabled ?? false,
    gasUnit: profile.gasUnit ?? '',
  };
}

export interface PayloadParts {
  userId: string;
  logName: string;
  beanName: string;
  beanId: string | null;
  coffeeId: string | null;
  lotId: string | null;
  inputGrams: number | null;
  outputGrams: number | null;
  notes: string;
  events: readonly RoastEvent[];
  curve: readonly RoastSample[];
  elapsedSeconds: number;
  manualEntry: boolean;
  firstCrackTime: number | null;
  profile: MachineProfile | null;
  machineId: string;
  clientUuid: string;
}

export function buildPayload(parts: PayloadParts): RoastLogPayload {
  const first = parts.curve[0];
  const last = parts.curve[parts.curve.length - 1];
  return normalizePayload({
    user_id: parts.userId,
    log_name: parts.logName,
    bean_name: parts.beanName.trim() || NO_BEAN_NAME,
    bean_id: parts.beanId,
    coffee_id: parts.coffeeId,
    green_bean_lot_id: parts.lotId,
    input_amount: parts.inputGrams,
    output_amount: parts.outputGrams,
    notes: parts.notes,
    events: parts.events.map((event) => ({ ...event })),
    temperature_data: parts.curve.map((sample) => ({ ...sample })),
    elapsed_time: parts.elapsedSeconds,
    is_manual_entry: parts.manualEntry,
    first_crack_time: parts.firstCrackTime,
    machine: parts.profile?.name || parts.machineId,
    machine_config: machineConfig(parts.profile),
    input_temp: first?.bt ?? 0,
    output_temp: last?.bt ?? 0,
    is_hidden: false,
    client_uuid: parts.clientUuid,
  });
}
