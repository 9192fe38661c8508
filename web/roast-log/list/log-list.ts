// The roast log list's reads: the count of the user's visible logs and pages of 20 of them, newest first, with
// only the columns the list shows; and the figures of a row.
import type { SupabaseClient } from '@supabase/supabase-js';
import { developmentRatio } from '../viewer/log-figures';

export const ITEMS_PER_PAGE = 20;

export interface ListedLog {
  id: string;
  name: string;
  beanName: string;
  // Grams; null when not given.
  inputAmount: number | null;
  outputAmount: number | null;
  // Seconds; 0 when missing.
  elapsedTime: number;
  firstCrackTime: number | null;
  createdAt: string;
}

type Row = Record<string, unknown>;

const LIST_COLUMNS = 'id, log_name, bean_name, input_amount, output_amount, elapsed_time, first_crack_time, created_at';

// Numeric columns may arrive as text.
function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function listedLogFromRow(row: Row): ListedLog {
  return {
    id: text(row.id),
    name: text(row.log_name),
    beanName: text(row.bean_name),
    inputAmount: numberOrNull(row.input_amount),
    outputAmount: numberOrNull(row.output_amount),
    elapsedTime: numberOrNull(row.elapsed_time) ?? 0,
    firstCrackTime: numberOrNull(row.first_crack_time),
    createdAt: text(row.created_at),
  };
}

export async function countLogs(client: SupabaseClient, userId: string): Promise<number> {
  const { count, error } = await client
    .from('roasting_logs')
    .select('id', { count: 'exact', head: true })
    .eq('user_id', userId)
    .not('is_hidden', 'is', true);
  if (error) throw new Error(error.message);
  return count ?? 0;
}

// Logs created at the same moment keep one order by id, so pages by offset neither skip nor repeat them.
export async function loadLogPage(client: SupabaseClient, userId: string, offset: number): Promise<ListedLog[]> {
  const { data, error } = await client
    .from('roasting_logs')
    .select(LIST_COLUMNS)
    .eq('user_id', userId)
    .not('is_hidden', 'is', true)
    .order('created_at', { ascending: false })
    .order('id', { ascending: false })
    .range(offset, offset + ITEMS_PER_PAGE - 1);
  if (error) throw new Error(error.message);
  return (Array.isArray(data) ? (data as unknown as Row[]) : []).map(listedLogFromRow);
}

// A row already listed (the list moved under a page read) is not listed twice.
export function appendPage(listed: readonly ListedLog[], page: readonly ListedLog[]): ListedLog[] {
  const known = new Set(listed.map((log) => log.id));
  return [...listed, ...page.filter((log) => !known.has(log.id))];
}

// The list's development ratio: also none when the figure falls outside (0, 100].
export function listDevelopmentRatio(totalS: number, firstCrackS: number | null): number | null {
  if (!totalS || firstCrackS === null) return null;
  const ratio = developmentRatio(totalS, firstCrackS);
  return ratio !== null && ratio > 0 && ratio <= 100 ? ratio : null;
}
