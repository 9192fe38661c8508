// Publishing one saved roast as a community profile, and taking it back. The viewer, the log list, the live
// screen's share prompt and the community screen all share a log through here.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { RoastEvent, RoastSample } from '../roasting/types';

// The curve and figures a profile carries; the viewer sends only the curve, the events and the two weights.
export interface SharedRoastData {
  temperatureData: RoastSample[];
  events: RoastEvent[];
  inputAmount: number | null;
  outputAmount: number | null;
  elapsedTime?: number;
  firstCrackTime?: number | null;
  inputTemp?: number;
  outputTemp?: number;
  machine?: string;
}

export interface ShareRequest {
  userId: string;
  logId: string;
  title: string;
  description: string;
  tags: string[] | null;
  beanName: string | null;
  roastLevel: string | null;
  roastData: SharedRoastData;
}

export type ShareResult = { kind: 'shared'; id: string } | { kind: 'already-shared' } | { kind: 'failed'; message: string };
export type UnshareResult = { kind: 'removed' } | { kind: 'failed'; message: string };

const UNIQUE_VIOLATION = '23505';

// Grams from an edit field's text (or a number); null when empty or not a number.
function grams(value: string | number | null | undefined): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

export function viewerShareData(log: {
  temperatureData: RoastSample[];
  events: RoastEvent[];
  inputAmount: string | number | null;
  outputAmount: string | number | null;
}): SharedRoastData {
  return {
    temperatureData: log.temperatureData,
    events: log.events,
    inputAmount: grams(log.inputAmount),
    outputAmount: grams(log.outputAmount),
  };
}

export async function shareRoastLog(client: SupabaseClient, request: ShareRequest): Promise<ShareResult> {
  const tags = (request.tags ?? []).map((tag) => tag.trim()).filter((tag) => tag !== '');
  const { data, error } = await client
    .from('shared_profiles')
    .insert({
      user_id: request.userId,
      roasting_log_id: request.logId,
      title: request.title.trim(),
      description: request.description.trim(),
      tags: tags.length ? tags : null,
      bean_name: request.beanName,
      roast_level: request.roastLevel,
      // Stated, not left to the table's default: a share is meant to be seen.
      is_public: true,
      roast_data: request.roastData,
    })
    .select('id')
    .single();
  if (error) return error.code === UNIQUE_VIOLATION ? { kind: 'already-shared' } : { kind: 'failed', message: error.message };
  return { kind: 'shared', id: (data as { id: string }).id };
}

export async function unshareRoastLog(client: SupabaseClient, logId: string, userId: string): Promise<UnshareResult> {
  const { error } = await client.from('shared_profiles').delete().eq('roasting_log_id', logId).eq('user_id', userId);
  return error ? { kind: 'failed', message: error.message } : { kind: 'removed' };
}

// Throws when the service cannot be asked, so a caller does not mistake that for "not shared".
export async function isRoastLogShared(client: SupabaseClient, logId: string, userId: string): Promise<boolean> {
  const { data, error } = await client
    .from('shared_profiles')
    .select('id')
    .eq('roasting_log_id', logId)
    .eq('user_id', userId)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data !== null;
}
