// One saved roast as the viewer reads it, with the rows shown beside it: the linked coffee and the cupping scores.
import type { SupabaseClient } from '@supabase/supabase-js';
import { normalizePayload, type MachineConfig } from '../payload';
import type { RoastEvent, RoastSample } from '../../roasting/types';
import { isUuidShaped } from './roaster-name';

export interface ViewedLog {
  id: string;
  name: string;
  beanName: string;
  // Grams as text, the way the edit fields hold them; "" when not given.
  inputAmount: string;
  outputAmount: string;
  notes: string;
  events: RoastEvent[];
  temperatureData: RoastSample[];
  // Seconds; 0 when the row has none.
  elapsedTime: number;
  firstCrackTime: number | null;
  machine: string;
  machineConfig: MachineConfig | null;
  createdAt: string;
  inputTemp: number;
  outputTemp: number;
  coffeeId: string | null;
  roastLevel: string | null;
}

export interface LogCoffee {
  price: number | null;
  country: string | null;
  name: string | null;
}

export interface CuppingScore {
  id: string;
  totalScore: number;
  cuppingDate: string;
}

type Row = Record<string, unknown>;

const LOG_COLUMNS =
  'id, log_name, bean_name, input_amount, output_amount, notes, events, temperature_data, elapsed_time, ' +
  'first_crack_time, machine, machine_config, created_at, input_temp, output_temp, coffee_id, roast_level';

// Numeric columns may arrive as text.
function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

// The row passes the same normalisation as a save payload, so a log reads back the way it was sent.
export function viewedLogFromRow(row: Row): ViewedLog {
  const log = normalizePayload(row);
  const amount = (grams: number | null) => (grams === null ? '' : String(grams));
  return {
    id: text(row.id),
    name: log.log_name,
    beanName: log.bean_name,
    inputAmount: amount(log.input_amount),
    outputAmount: amount(log.output_amount),
    notes: log.notes,
    events: log.events,
    temperatureData: log.temperature_data,
    elapsedTime: log.elapsed_time,
    firstCrackTime: log.first_crack_time,
    machine: log.machine,
    machineConfig: log.machine_config,
    createdAt: text(row.created_at),
    inputTemp: log.input_temp,
    outputTemp: log.output_temp,
    coffeeId: log.coffee_id,
    roastLevel: textOrNull(row.roast_level),
  };
}

// Null for a log that is missing, someone else's or hidden; a malformed id is simply not found. A failed read
// throws, so the page can tell "not there" from "could not ask".
export async function loadViewedLog(client: SupabaseClient, id: string, userId: string): Promise<ViewedLog | null> {
  if (!isUuidShaped(id)) return null;
  const { data, error } = await client
    .from('roasting_logs')
    .select(LOG_COLUMNS)
    .eq('id', id.trim())
    .eq('user_id', userId)
    .not('is_hidden', 'is', true)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data ? viewedLogFromRow(data as unknown as Row) : null;
}

export async function loadLogCoffee(client: SupabaseClient, coffeeId: string): Promise<LogCoffee | null> {
  const { data, error } = await client.from('coffees').select('price, country, name').eq('id', coffeeId).maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) return null;
  const row = data as Row;
  return { price: numberOrNull(row.price), country: textOrNull(row.country), name: textOrNull(row.name) };
}

// Only sessions that reached a total score; oldest first, as the scores were given.
export async function loadCuppingScores(client: SupabaseClient, logId: string): Promise<CuppingScore[]> {
  const { data, error } = await client
    .from('cupping_sessions')
    .select('id, total_score, cupping_date')
    .eq('roasting_log_id', logId)
    .not('total_score', 'is', null)
    .order('cupping_date', { ascending: true })
    .order('created_at', { ascending: true });
  if (error) throw new Error(error.message);
  return (Array.isArray(data) ? (data as Row[]) : []).flatMap((row) => {
    const totalScore = numberOrNull(row.total_score);
    return totalScore === null ? [] : [{ id: text(row.id), totalScore, cuppingDate: text(row.cupping_date) }];
  });
}
