// The user's roast logs as the reference dialog lists them (list columns only: every curve together would be
// hundreds of megabytes), one log's curve and events when it is chosen, and the target-profile flag.
import type { SupabaseClient } from '@supabase/supabase-js';

import type { OverlayLog } from './overlay-selection';

export const REFERENCE_LIST_COLUMNS =
  'id, name:log_name, bean_name, coffee_id, is_target_profile, input_amount, output_amount, elapsed_time, first_crack_time, created_at';
const CURVE_COLUMNS = 'id, temperature_data, events';

export interface ReferenceRow {
  id: string;
  name: string | null;
  bean_name: string | null;
  coffee_id: string | null;
  is_target_profile: boolean | null;
  // Numeric columns may arrive as text.
  input_amount: number | string | null;
  output_amount: number | string | null;
  elapsed_time: number | null;
  first_crack_time: number | null;
  created_at: string;
}

export async function listReferenceRows(client: SupabaseClient, userId: string): Promise<ReferenceRow[]> {
  const { data, error } = await client
    .from('roasting_logs')
    .select(REFERENCE_LIST_COLUMNS)
    .eq('user_id', userId)
    .order('created_at', { ascending: false });
  if (error) throw error;
  return (data ?? []) as ReferenceRow[];
}

export async function readReferenceLog(client: SupabaseClient, row: ReferenceRow): Promise<OverlayLog | null> {
  const { data, error } = await client.from('roasting_logs').select(CURVE_COLUMNS).eq('id', row.id).maybeSingle();
  if (error) throw error;
  if (!data) return null;
  return {
    ...row,
    is_target_profile: row.is_target_profile === true,
    temperature_data: Array.isArray(data.temperature_data) ? data.temperature_data : null,
    events: Array.isArray(data.events) ? data.events : [],
  };
}

// The coffee's target profile with its curve, or null when it has none.
export async function readTargetProfile(client: SupabaseClient, userId: string, coffeeId: string): Promise<OverlayLog | null> {
  const { data, error } = await client
    .from('roasting_logs')
    .select(REFERENCE_LIST_COLUMNS)
    .eq('user_id', userId)
    .eq('coffee_id', coffeeId)
    .eq('is_target_profile', true)
    .maybeSingle();
  if (error) throw error;
  return data ? readReferenceLog(client, data as ReferenceRow) : null;
}

// The unique index allows one target per user and coffee, so the others are cleared before this one is set.
export async function setTargetProfile(client: SupabaseClient, userId: string, log: Pick<ReferenceRow, 'id' | 'coffee_id'>): Promise<void> {
  if (!log.coffee_id) throw new Error('A target profile needs a coffee');
  const cleared = await client
    .from('roasting_logs')
    .update({ is_target_profile: false })
    .eq('user_id', userId)
    .eq('coffee_id', log.coffee_id)
    .eq('is_target_profile', true)
    .neq('id', log.id);
  if (cleared.error) throw cleared.error;
  const set = await client.from('roasting_logs').update({ is_target_profile: true }).eq('id', log.id).eq('user_id', userId);
  if (set.error) throw set.error;
}

export async function unsetTargetProfile(client: SupabaseClient, userId: string, logId: string): Promise<void> {
  const { error } = await client.from('roasting_logs').update({ is_target_profile: false }).eq('id', logId).eq('user_id', userId);
  if (error) throw error;
}
