// The lists the batch tab chooses from: the user's coffees, the lots that still hold stock, and the saved roasts
// of the chosen coffee. A list that fails to load is empty; the tab works without it.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface CoffeeEntry {
  id: string;
  name: string;
  country: string | null;
  variety: string | null;
  process: string | null;
  green_stock: number;
  roasted_stock: number;
  altitude: string | null;
  altitude_max: string | null;
  region: string | null;
  farm: string | null;
  harvest_year: string | null;
  harvest_season: string | null;
  moisture: number | null;
  density: number | null;
  supplier: string | null;
  // Won per kilogram.
  price: number | null;
  notes: string | null;
  green_bean_lot_id: string | null;
}

export interface LotEntry {
  id: string;
  lot_number: string;
  bean_id: string | null;
  bean_name: string;
  origin: string | null;
  supplier: string | null;
  current_quantity_kg: number;
  status: string | null;
  unit_price: number | null;
  coffee_id: string | null;
  arrival_date: string | null;
  purchase_date: string | null;
}

export interface HistoryLog {
  first_crack_time: number | null;
  input_temp: number | null;
  elapsed_time: number | null;
}

export interface BatchListSource {
  coffees(): Promise<CoffeeEntry[]>;
  lots(): Promise<LotEntry[]>;
  history(coffeeId: string): Promise<HistoryLog[]>;
}

const COFFEE_COLUMNS =
  'id, name, country, variety, process, green_stock, roasted_stock, altitude, altitude_max, region, farm, harvest_year, ' +
  'harvest_season, moisture, density, supplier, price, notes, green_bean_lot_id';
const LOT_COLUMNS =
  'id, lot_number, bean_id, bean_name, origin, supplier, current_quantity_kg, status, unit_price, coffee_id, arrival_date, purchase_date';

// Numeric columns may arrive as text; the screens compute with them.
const numberOrNull = (value: unknown): number | null => {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
};

type Row = Record<string, unknown>;
type Read = PromiseLike<{ data: unknown; error: unknown }>;

async function rowsOf(read: Read): Promise<Row[]> {
  try {
    const { data, error } = await read;
    return error || !Array.isArray(data) ? [] : (data as Row[]);
  } catch {
    return [];
  }
}

export async function loadCoffees(client: SupabaseClient, userId: string): Promise<CoffeeEntry[]> {
  const rows = await rowsOf(
    client.from('coffees').select(COFFEE_COLUMNS).eq('user_id', userId).order('created_at', { ascending: false }),
  );
  return rows.map((row) => ({
    ...(row as unknown as CoffeeEntry),
    green_stock: numberOrNull(row.green_stock) ?? 0,
    roasted_stock: numberOrNull(row.roasted_stock) ?? 0,
    moisture: numberOrNull(row.moisture),
    density: numberOrNull(row.density),
    price: numberOrNull(row.price),
  }));
}

export async function loadActiveLots(client: SupabaseClient, userId: string): Promise<LotEntry[]> {
  const rows = await rowsOf(
    client
      .from('green_bean_lots')
      .select(LOT_COLUMNS)
      .eq('user_id', userId)
      .eq('status', 'active')
      .gt('current_quantity_kg', 0)
      .order('created_at', { ascending: false }),
  );
  return rows.map((row) => ({
    ...(row as unknown as LotEntry),
    current_quantity_kg: numberOrNull(row.current_quantity_kg) ?? 0,
    unit_price: numberOrNull(row.unit_price),
  }));
}

export async function loadCoffeeHistory(client: SupabaseClient, userId: string, coffeeId: string): Promise<HistoryLog[]> {
  const rows = await rowsOf(
    client
      .from('roasting_logs')
      .select('first_crack_time, input_temp, elapsed_time')
      .eq('user_id', userId)
      .eq('coffee_id', coffeeId)
      .not('is_hidden', 'is', true),
  );
  return rows.map((row) => ({
    first_crack_time: numberOrNull(row.first_crack_time),
    input_temp: numberOrNull(row.input_temp),
    elapsed_time: numberOrNull(row.elapsed_time),
  }));
}

export function cloudBatchLists(client: SupabaseClient, userId: string): BatchListSource {
  return {
    coffees: () => loadCoffees(client, userId),
    lots: () => loadActiveLots(client, userId),
    history: (coffeeId) => loadCoffeeHistory(client, userId, coffeeId),
  };
}

export function coffeeIdFromQuery(search: string): string | null {
  const id = new URLSearchParams(search).get('coffeeId')?.trim();
  return id ? id : null;
}
