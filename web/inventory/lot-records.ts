// Rows of the green-bean ledger as the cloud hands them out, and reading them in pages.
import type { SupabaseClient } from '@supabase/supabase-js';

export type LotStatus = 'active' | 'depleted' | 'expired';

export interface GreenBeanLot {
  id: string;
  user_id: string;
  lot_number: string;
  coffee_id: string | null;
  bean_id: string | null;
  bean_name: string;
  origin: string | null;
  variety: string | null;
  processing_method: string | null;
  supplier: string | null;
  purchase_date: string;
  arrival_date: string | null;
  expiry_date: string | null;
  initial_quantity_kg: number;
  current_quantity_kg: number;
  unit_price: number | null;
  moisture_content: number | null;
  storage_location: string | null;
  notes: string | null;
  status: LotStatus;
  created_at: string;
}

export type LedgerType = 'in' | 'out' | 'adjustment' | 'loss';

export interface LedgerRow {
  id: string;
  user_id: string;
  lot_id: string;
  lot_number: string | null;
  bean_name: string | null;
  transaction_type: LedgerType;
  transaction_date: string;
  quantity_kg: number;
  balance_kg: number;
  unit_price: number | null;
  total_amount: number | null;
  reason: string | null;
  notes: string | null;
  reference_id: string | null;
  reference_type: string | null;
  handler: string | null;
  created_at: string;
}

export const PAGE_ROWS = 1000;

// Reads page after page until one comes back short. An error ends the read with that error.
export async function readAllPages<T>(
  readPage: (from: number, to: number) => PromiseLike<{ data: T[] | null; error: { message: string } | null }>,
): Promise<{ rows: T[]; error: string | null }> {
  const rows: T[] = [];
  for (let from = 0; ; from += PAGE_ROWS) {
    const { data, error } = await readPage(from, from + PAGE_ROWS - 1);
    if (error) return { rows, error: error.message };
    rows.push(...(data ?? []));
    if (!data || data.length < PAGE_ROWS) return { rows, error: null };
  }
}

export function loadLots(client: SupabaseClient, userId: string) {
  return readAllPages<GreenBeanLot>((from, to) =>
    client
      .from('green_bean_lots')
      .select('*')
      .eq('user_id', userId)
      .order('created_at', { ascending: false })
      .order('id', { ascending: false })
      .range(from, to),
  );
}

export function loadLedger(client: SupabaseClient, userId: string, period: { start: string; end: string }) {
  return readAllPages<LedgerRow>((from, to) =>
    client
      .from('green_bean_transactions')
      .select('*')
      .eq('user_id', userId)
      .gte('transaction_date', period.start)
      .lte('transaction_date', period.end)
      // Within a date, newest first as written, so the balance column reads down without jumps.
      .order('transaction_date', { ascending: false })
      .order('created_at', { ascending: false })
      .order('id', { ascending: false })
      .range(from, to),
  );
}

// The lot as it now stands, for a dialog whose move was refused or half done.
export async function loadLot(client: SupabaseClient, lotId: string): Promise<GreenBeanLot | null> {
  const { data, error } = await client.from('green_bean_lots').select('*').eq('id', lotId).maybeSingle();
  return error ? null : ((data ?? null) as GreenBeanLot | null);
}

export interface CoffeeChoice {
  id: string;
  user_id: string;
  name: string;
  country: string | null;
  variety: string | null;
  process: string | null;
  created_at: string;
  updated_at: string;
}

export async function loadCoffeeChoices(client: SupabaseClient, userId: string): Promise<CoffeeChoice[]> {
  const { data, error } = await client
    .from('coffees')
    .select('id, user_id, name, country, variety, process, created_at, updated_at')
    .eq('user_id', userId)
    .order('name');
  return error ? [] : ((data ?? []) as CoffeeChoice[]);
}

// A procedure that answers a set of rows hands back an array; the first row is the answer, none means refused.
export function firstRow<T>(data: unknown): T | null {
  if (Array.isArray(data)) return (data[0] as T | undefined) ?? null;
  return (data as T | null) ?? null;
}

// PostgREST's "no such function" and PostgreSQL's own.
export function isMissingProcedure(error: { code?: string } | null): boolean {
  return error?.code === 'PGRST202' || error?.code === '42883';
}
