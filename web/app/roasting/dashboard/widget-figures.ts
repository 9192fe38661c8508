// The dashboard's four figures: today's roasts, green stock, this week's deliveries and cuppings. Each is read on
// its own, so one failing leaves the other three shown.
import type { SupabaseClient } from '@supabase/supabase-js';

export const LOW_LOT_KG = 5;

export function startOfLocalDay(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

// Monday of the current week by local date (a Sunday belongs to the week that began six days earlier).
export function startOfLocalWeek(now: Date): Date {
  const back = (now.getDay() + 6) % 7;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
}

export function localDateText(day: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

export interface TodayFigure { count: number; producedGrams: number }
export interface StockFigure { totalKg: number; lowCount: number; fromLots: boolean }
export interface DeliveryFigure { count: number; totalWon: number; outstandingWon: number }
export interface CuppingFigure { count: number; averageScore: number }

export type Figure<T> = { ok: true; value: T } | { ok: false };

export interface WidgetFigures {
  today: Figure<TodayFigure>;
  stock: Figure<StockFigure>;
  delivery: Figure<DeliveryFigure>;
  cupping: Figure<CuppingFigure>;
}

type Row = Record<string, unknown>;
const sum = (rows: Row[], field: string) => rows.reduce((total, row) => total + (Number(row[field]) || 0), 0);

async function rowsOf(query: PromiseLike<{ data: unknown; error: { message: string } | null; count?: number | null }>) {
  const { data, error, count } = await query;
  if (error) throw new Error(error.message);
  const rows = Array.isArray(data) ? (data as Row[]) : [];
  return { rows, count: count ?? rows.length };
}

export async function readToday(client: SupabaseClient, userId: string, now: Date): Promise<TodayFigure> {
  const { rows, count } = await rowsOf(
    client.from('roasting_logs').select('output_amount', { count: 'exact' }).eq('user_id', userId).gte('created_at', startOfLocalDay(now).toISOString()),
  );
  return { count, producedGrams: sum(rows, 'output_amount') };
}

export async function readStock(client: SupabaseClient, userId: string): Promise<StockFigure> {
  const lots = await rowsOf(client.from('green_bean_lots').select('current_quantity_kg').eq('user_id', userId).eq('status', 'active'));
  if (lots.rows.length > 0) {
    return { totalKg: sum(lots.rows, 'current_quantity_kg'), lowCount: lots.rows.filter((r) => Number(r.current_quantity_kg) < LOW_LOT_KG).length, fromLots: true };
  }
  const coffees = await rowsOf(client.from('coffees').select('green_stock').eq('user_id', userId));
  return { totalKg: sum(coffees.rows, 'green_stock'), lowCount: coffees.rows.filter((r) => Number(r.green_stock) < LOW_LOT_KG).length, fromLots: false };
}

export async function readDeliveries(client: SupabaseClient, userId: string, now: Date): Promise<DeliveryFigure> {
  const { rows, count } = await rowsOf(
    client.from('delivery_entries').select('total_amount, paid_amount', { count: 'exact' }).eq('user_id', userId).gte('delivery_date', localDateText(startOfLocalWeek(now))),
  );
  const totalWon = sum(rows, 'total_amount');
  return { count, totalWon, outstandingWon: totalWon - sum(rows, 'paid_amount') };
}

export async function readCuppings(client: SupabaseClient, userId: string, now: Date): Promise<CuppingFigure> {
  const { rows, count } = await rowsOf(
    client.from('cupping_sessions').select('total_score', { count: 'exact' }).eq('user_id', userId).gte('cupping_date', localDateText(startOfLocalWeek(now))),
  );
  const scored = rows.filter((row) => row.total_score !== null && Number.isFinite(Number(row.total_score)));
  const average = scored.length ? sum(scored, 'total_score') / scored.length : 0;
  return { count, averageScore: Math.round(average * 10) / 10 };
}

async function settle<T>(read: Promise<T>, area: string): Promise<Figure<T>> {
  try {
    return { ok: true, value: await read };
  } catch (error) {
    console.warn(`[dashboard] ${area} 읽기 실패:`, error);
    return { ok: false };
  }
}

export async function readWidgetFigures(client: SupabaseClient, userId: string, now: Date): Promise<WidgetFigures> {
  const [today, stock, delivery, cupping] = await Promise.all([
    settle(readToday(client, userId, now), 'today'),
    settle(readStock(client, userId), 'stock'),
    settle(readDeliveries(client, userId, now), 'delivery'),
    settle(readCuppings(client, userId, now), 'cupping'),
  ]);
  return { today, stock, delivery, cupping };
}
