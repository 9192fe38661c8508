// Deleting the user's roast logs by id, from any screen. Ids go in requests of at most 100: a few hundred in one
// `id=in.(…)` filter outgrow the service's header limit and gateways' request lines. Lot draws go back by the
// table's own delete trigger; nothing else is moved here.
import type { SupabaseClient } from '@supabase/supabase-js';

export const DELETE_IDS_PER_REQUEST = 100;

export interface DeleteOutcome {
  // Ids the service reported deleted, in the order asked; they are gone even when a later request failed.
  deleted: string[];
  error: { message: string; code: string } | null;
}

export async function deleteLogsByIds(client: SupabaseClient, userId: string, ids: readonly string[]): Promise<DeleteOutcome> {
  const deleted: string[] = [];
  for (let start = 0; start < ids.length; start += DELETE_IDS_PER_REQUEST) {
    const chunk = ids.slice(start, start + DELETE_IDS_PER_REQUEST);
    const { data, error } = await client.from('roasting_logs').delete().eq('user_id', userId).in('id', chunk).select('id');
    if (error) return { deleted, error: { message: error.message, code: error.code ?? '' } };
    const gone = new Set((Array.isArray(data) ? data : []).map((row) => (row as { id: string }).id));
    deleted.push(...chunk.filter((id) => gone.has(id)));
  }
  return { deleted, error: null };
}
