// Several saved roasts on one chart: a common time axis of whole seconds from 0 to the longest roast, each roast's
// curves placed at their rounded second, a colour per roast in selection order, and its events as markers.
import type { SupabaseClient } from '@supabase/supabase-js';
import { normalizePayload } from '../payload';
import type { RoastEvent, RoastSample } from '../../roasting/types';

// Ten roasts at most are compared; each gets its own colour.
export const COMPARE_PALETTE = [
  '#EF5B54', '#3b82f6', '#22c55e', '#f59e0b', '#8b5cf6', '#ec4899', '#14b8a6', '#f97316', '#6366f1', '#84cc16',
] as const;

export const MIN_AXIS_S = 60;

export interface ComparedLog {
  id: string;
  name: string;
  samples: RoastSample[];
  events: RoastEvent[];
  elapsedTime: number;
}

export interface ComparedSeries {
  id: string;
  name: string;
  color: string;
  // One value (or null) per second of the axis.
  bt: (number | null)[];
  et: (number | null)[];
  btRor: (number | null)[];
  etRor: (number | null)[];
  markers: { x: number; color: string; label: string }[];
}

function lastSecond(log: ComparedLog): number {
  const lastSample = log.samples.length > 0 ? log.samples[log.samples.length - 1].time : 0;
  const lastEvent = log.events.reduce((latest, event) => Math.max(latest, event.time), 0);
  return Math.round(Math.max(log.elapsedTime, lastSample, lastEvent));
}

// The axis runs 0..end in whole seconds.
export function compareAxisEnd(logs: readonly ComparedLog[]): number {
  return logs.reduce((end, log) => Math.max(end, lastSecond(log)), MIN_AXIS_S);
}

// Values at their rounded second; a later sample in the same second replaces an earlier one.
export function atRoundedSeconds(samples: readonly RoastSample[], end: number, value: (s: RoastSample) => number | null | undefined): (number | null)[] {
  const values: (number | null)[] = new Array(end + 1).fill(null);
  for (const sample of samples) {
    const second = Math.round(sample.time);
    const v = value(sample);
    if (second >= 0 && second <= end && typeof v === 'number' && Number.isFinite(v)) values[second] = v;
  }
  return values;
}

export function compareSeries(logs: readonly ComparedLog[]): { end: number; series: ComparedSeries[] } {
  const end = compareAxisEnd(logs);
  const series = logs.map((log, index) => ({
    id: log.id,
    name: log.name,
    color: COMPARE_PALETTE[index % COMPARE_PALETTE.length],
    bt: atRoundedSeconds(log.samples, end, (s) => s.bt),
    et: atRoundedSeconds(log.samples, end, (s) => s.et),
    btRor: atRoundedSeconds(log.samples, end, (s) => s.btRor),
    etRor: atRoundedSeconds(log.samples, end, (s) => s.etRor),
    markers: log.events.map((event) => ({ x: Math.round(event.time), color: event.color, label: event.label })),
  }));
  return { end, series };
}

// The selected logs' curves, read when the comparison opens, in the order they were selected.
export async function loadComparedLogs(client: SupabaseClient, userId: string, ids: readonly string[]): Promise<ComparedLog[]> {
  if (ids.length === 0) return [];
  const { data, error } = await client
    .from('roasting_logs')
    .select('id, log_name, bean_name, temperature_data, events, elapsed_time')
    .eq('user_id', userId)
    .in('id', [...ids]);
  if (error) throw new Error(error.message);
  const byId = new Map((Array.isArray(data) ? (data as Record<string, unknown>[]) : []).map((row) => [String(row.id), row]));
  return ids.flatMap((id) => {
    const row = byId.get(id);
    if (!row) return [];
    const log = normalizePayload(row);
    return [{ id, name: log.log_name || log.bean_name || id.slice(0, 8), samples: log.temperature_data, events: log.events, elapsedTime: log.elapsed_time }];
  });
}
