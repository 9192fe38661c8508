// Cupping records in the cloud: create with the lot or coffee found by bean name, update, delete, the reads with
// their authors, statistics and the score trend of one bean. Every cloud error is thrown to the calling screen.
import type { SupabaseClient } from '@supabase/supabase-js';

import { containsAnyFilter, likeEscaped } from '../frame/search-filter';
import { normalizeForWrite } from './score-sheet';

export interface Author {
  id: string;
  full_name: string | null;
  avatar_url: string | null;
}

export interface CuppingRecord {
  id: string;
  user_id: string;
  roasting_log_id: string | null;
  session_name: string | null;
  cupper_name: string | null;
  cupping_date: string;
  bean_id: string | null;
  green_bean_lot_id: string | null;
  bean_name: string | null;
  bean_origin: string | null;
  bean_variety: string | null;
  bean_processing: string | null;
  roaster_name: string | null;
  roast_level: string | null;
  roast_date: string | null;
  fragrance_aroma: number | null;
  flavor: number | null;
  aftertaste: number | null;
  acidity: number | null;
  body: number | null;
  balance: number | null;
  uniformity: number | null;
  clean_cup: number | null;
  sweetness: number | null;
  overall: number | null;
  defects_taint: number | null;
  defects_fault: number | null;
  defects_intensity: number | null;
  total_score: number | null;
  fragrance_notes: string | null;
  aroma_notes: string | null;
  flavor_notes: string | null;
  aftertaste_notes: string | null;
  acidity_notes: string | null;
  body_notes: string | null;
  notes: string | null;
  acidity_intensity: 'low' | 'medium' | 'high' | null;
  body_level: 'light' | 'medium' | 'full' | null;
  flavor_tags: string[];
  is_public: boolean;
  likes_count: number;
  created_at: string;
  profiles?: Author | null;
}

export type CuppingFields = Partial<Omit<CuppingRecord, 'id' | 'user_id' | 'created_at' | 'profiles'>>;

// numeric columns arrive as numbers or as text depending on the path; the screens want numbers.
const NUMERIC = ['fragrance_aroma', 'flavor', 'aftertaste', 'acidity', 'body', 'balance', 'uniformity', 'clean_cup',
  'sweetness', 'overall', 'defects_taint', 'defects_fault', 'defects_intensity', 'total_score'] as const;

function asRecord(row: Record<string, unknown>): CuppingRecord {
  const out = { ...row } as Record<string, unknown>;
  for (const key of NUMERIC) {
    if (out[key] !== null && out[key] !== undefined) out[key] = Number(out[key]);
  }
  out.flavor_tags = Array.isArray(out.flavor_tags) ? out.flavor_tags : [];
  return out as unknown as CuppingRecord;
}

async function firstId<T>(query: PromiseLike<{ data: T[] | null; error: unknown }>): Promise<T | null> {
  const { data, error } = await query;
  if (error) throw error;
  return data?.[0] ?? null;
}

// The user's lot for a bean name: an active lot in stock with exactly that name, else any lot of that name in any
// case; newest first.
async function lotByName(client: SupabaseClient, userId: string, name: string) {
  type Lot = { id: string; bean_id: string | null };
  const exact = await firstId<Lot>(client.from('green_bean_lots').select('id, bean_id').eq('user_id', userId)
    .eq('status', 'active').gt('current_quantity_kg', 0).eq('bean_name', name)
    .order('created_at', { ascending: false }).limit(1));
  if (exact) return exact;
  return firstId<Lot>(client.from('green_bean_lots').select('id, bean_id').eq('user_id', userId)
    .ilike('bean_name', likeEscaped(name)).order('created_at', { ascending: false }).limit(1));
}

async function coffeeByName(client: SupabaseClient, userId: string, name: string) {
  type Coffee = { country: string | null; variety: string | null; process: string | null };
  const exact = await firstId<Coffee>(client.from('coffees').select('country, variety, process').eq('user_id', userId)
    .eq('name', name).limit(1));
  if (exact) return exact;
  return firstId<Coffee>(client.from('coffees').select('country, variety, process').eq('user_id', userId)
    .ilike('name', likeEscaped(name)).limit(1));
}

async function exists(client: SupabaseClient, table: string, id: string): Promise<boolean> {
  const { data, error } = await client.from(table).select('id').eq('id', id).maybeSingle();
  if (error) throw error;
  return data !== null;
}

const blank = (text: unknown) => typeof text !== 'string' || text.trim() === '';

export async function createCuppingSession(client: SupabaseClient, userId: string, fields: CuppingFields): Promise<CuppingRecord> {
  const record = normalizeForWrite(fields) as CuppingFields;
  const name = (record.bean_name ?? '').trim();
  if (name !== '' && !record.bean_id && !record.green_bean_lot_id) {
    const lot = await lotByName(client, userId, name);
    if (lot) {
      record.bean_id = lot.bean_id;
      record.green_bean_lot_id = lot.id;
    } else {
      const coffee = await coffeeByName(client, userId, name);
      if (coffee) {
        if (blank(record.bean_origin)) record.bean_origin = coffee.country;
        if (blank(record.bean_variety)) record.bean_variety = coffee.variety;
        if (blank(record.bean_processing)) record.bean_processing = coffee.process;
      }
    }
  }
  // A reference to a row that is gone never blocks the save.
  if (record.bean_id && !(await exists(client, 'beans', record.bean_id))) record.bean_id = null;
  if (record.green_bean_lot_id && !(await exists(client, 'green_bean_lots', record.green_bean_lot_id))) {
    record.green_bean_lot_id = null;
  }
  const { data, error } = await client.from('cupping_sessions').insert({ ...record, user_id: userId }).select().single();
  if (error) throw error;
  return asRecord(data);
}

export async function updateCuppingSession(client: SupabaseClient, userId: string, id: string, fields: CuppingFields): Promise<CuppingRecord> {
  const { data, error } = await client.from('cupping_sessions').update(normalizeForWrite(fields))
    .eq('id', id).eq('user_id', userId).select().single();
  if (error) throw error;
  return asRecord(data);
}

// The record alone: its comments go with it in the same transaction, so a refused delete keeps them.
export async function deleteCuppingSession(client: SupabaseClient, userId: string, id: string): Promise<void> {
  const { error } = await client.from('cupping_sessions').delete().eq('id', id).eq('user_id', userId);
  if (error) throw error;
}

export async function attachAuthors(client: SupabaseClient, records: CuppingRecord[]): Promise<CuppingRecord[]> {
  if (records.length === 0) return records;
  const { data, error } = await client.rpc('get_cupping_session_authors', { p_session_ids: records.map((r) => r.id) });
  if (error || !Array.isArray(data)) return records;
  const bySession = new Map<string, Author>(
    (data as { session_id: string; user_id: string; full_name: string | null; avatar_url: string | null }[])
      .map((row) => [row.session_id, { id: row.user_id, full_name: row.full_name, avatar_url: row.avatar_url }]));
  return records.map((r) => ({ ...r, profiles: bySession.get(r.id) ?? null }));
}

export interface ReadOptions {
  roastingLogId?: string;
  publicOnly?: boolean;
  limit?: number;
  offset?: number;
}

export async function getCuppingSessions(client: SupabaseClient, userId: string, options: ReadOptions = {}): Promise<CuppingRecord[]> {
  const limit = options.limit ?? 20;
  const offset = options.offset ?? 0;
  let query = client.from('cupping_sessions').select('*');
  if (options.roastingLogId) query = query.eq('roasting_log_id', options.roastingLogId);
  else if (options.publicOnly) query = query.eq('is_public', true);
  else query = query.eq('user_id', userId);
  // cupping_date alone, so the (user_id, cupping_date) index answers a page without sorting every row.
  const { data, error } = await query.order('cupping_date', { ascending: false }).range(offset, offset + limit - 1);
  if (error) throw error;
  const records = (data ?? []).map(asRecord);
  return options.publicOnly ? attachAuthors(client, records) : records;
}

export async function getCuppingSessionsForLog(client: SupabaseClient, logId: string): Promise<CuppingRecord[]> {
  const { data, error } = await client.from('cupping_sessions').select('*').eq('roasting_log_id', logId)
    .order('cupping_date', { ascending: false });
  if (error) throw error;
  return attachAuthors(client, (data ?? []).map(asRecord));
}

export interface PublicReadOptions {
  tags?: string[];
  search?: string;
  limit?: number;
  offset?: number;
}

export const SEARCH_COLUMNS = ['bean_name', 'session_name', 'bean_origin'] as const;

export async function getPublicCuppingSessions(client: SupabaseClient, options: PublicReadOptions = {}): Promise<CuppingRecord[]> {
  let query = client.from('cupping_sessions').select('*').eq('is_public', true);
  if (options.tags && options.tags.length > 0) query = query.contains('flavor_tags', options.tags);
  if (options.search && options.search.trim() !== '') query = query.or(containsAnyFilter(SEARCH_COLUMNS, options.search.trim()));
  query = query.order('cupping_date', { ascending: false }).order('created_at', { ascending: false });
  const limit = options.limit ?? 20;
  const offset = options.offset ?? 0;
  const { data, error } = await query.range(offset, offset + limit - 1);
  if (error) throw error;
  return attachAuthors(client, (data ?? []).map(asRecord));
}

export async function getBestProfileForBean(client: SupabaseClient, userId: string, bean: { beanId?: string; beanName?: string }) {
  const best = (column: string, value: string) => client.from('cupping_sessions')
    .select('*, roasting_logs(id, log_name, created_at)').eq('user_id', userId).eq(column, value)
    .not('total_score', 'is', null).order('total_score', { ascending: false }).limit(1);
  for (const [column, value] of [['bean_id', bean.beanId], ['bean_name', bean.beanName]] as const) {
    if (!value) continue;
    const { data, error } = await best(column, value);
    if (error) throw error;
    if (data && data.length > 0) return asRecord(data[0]);
  }
  return null;
}

// Every record of the user, page by page, only the columns the figures need.
async function allOfUser<T>(client: SupabaseClient, userId: string, columns: string, bean?: string): Promise<T[]> {
  const rows: T[] = [];
  for (let from = 0; ; from += 1000) {
    let query = client.from('cupping_sessions').select(columns).eq('user_id', userId);
    // Only a bean's trend needs the rows in order; the figures over all rows do not pay for the sort.
    if (bean !== undefined) query = query.eq('bean_name', bean).order('cupping_date', { ascending: true }).order('created_at', { ascending: true });
    const { data, error } = await query.range(from, from + 999);
    if (error) throw error;
    rows.push(...((data ?? []) as T[]));
    if (!data || data.length < 1000) return rows;
  }
}

export interface TagCount {
  tag: string;
  count: number;
}

export function topTags(tagLists: readonly unknown[][], count: number): TagCount[] {
  const counts = new Map<string, number>();
  for (const tags of tagLists) {
    for (const tag of tags) if (typeof tag === 'string') counts.set(tag, (counts.get(tag) ?? 0) + 1);
  }
  return [...counts].map(([tag, n]) => ({ tag, count: n })).sort((a, b) => b.count - a.count).slice(0, count);
}

export interface CuppingStats {
  totalSessions: number;
  averageScore: number;
  topFlavors: TagCount[];
  recentSessions: number;
}

type StatRow = { cupping_date: string; total_score: number | string | null; flavor_tags: unknown[] | null; bean_name: string | null };
const STAT_COLUMNS = 'cupping_date, total_score, flavor_tags, bean_name';

const localDay = (date: Date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

export function statsOf(rows: readonly StatRow[], now: Date): CuppingStats {
  const totals = rows.map((r) => r.total_score).filter((t) => t !== null).map(Number);
  const since = new Date(now);
  since.setDate(since.getDate() - 30);
  return {
    totalSessions: rows.length,
    averageScore: totals.length === 0 ? 0 : totals.reduce((a, b) => a + b, 0) / totals.length,
    topFlavors: topTags(rows.map((r) => r.flavor_tags ?? []), 5),
    recentSessions: rows.filter((r) => r.cupping_date >= localDay(since)).length,
  };
}

export async function getCuppingStats(client: SupabaseClient, userId: string, now = new Date()): Promise<CuppingStats> {
  return statsOf(await allOfUser<StatRow>(client, userId, STAT_COLUMNS), now);
}

export type TrendWord = 'improving' | 'declining' | 'stable';

const mean = (values: readonly number[]) => values.reduce((a, b) => a + b, 0) / values.length;

export function trendOf(totals: readonly number[]): { scoreChange: number; trend: TrendWord } {
  if (totals.length < 2) return { scoreChange: 0, trend: 'stable' };
  const first = totals[0];
  const last = totals[totals.length - 1];
  const scoreChange = first === 0 ? 0 : ((last - first) / first) * 100;
  let before = first;
  let after = last;
  if (totals.length >= 3) {
    const half = Math.floor(totals.length / 2);
    before = mean(totals.slice(0, half));
    after = mean(totals.slice(half));
  }
  const trend: TrendWord = after > before + 1 ? 'improving' : after < before - 1 ? 'declining' : 'stable';
  return { scoreChange, trend };
}

export interface BeanTrend {
  sessions: CuppingRecord[];
  averageScore: number;
  highestScore: number;
  lowestScore: number;
  scoreChange: number;
  trend: TrendWord;
  topFlavors: TagCount[];
}

export async function getCuppingTrendByBean(client: SupabaseClient, userId: string, beanName: string): Promise<BeanTrend> {
  const sessions = (await allOfUser<Record<string, unknown>>(client, userId, '*', beanName)).map(asRecord);
  const totals = sessions.map((s) => s.total_score).filter((t): t is number => t !== null);
  return {
    sessions,
    averageScore: totals.length === 0 ? 0 : mean(totals),
    highestScore: totals.length === 0 ? 0 : Math.max(...totals),
    lowestScore: totals.length === 0 ? 0 : Math.min(...totals),
    ...trendOf(totals),
    topFlavors: topTags(sessions.map((s) => s.flavor_tags), 5),
  };
}

export interface BeanCount {
  beanName: string;
  count: number;
  averageScore: number;
}

export function beansWithMultiple(rows: readonly Pick<StatRow, 'bean_name' | 'total_score'>[], minimum = 2): BeanCount[] {
  const byBean = new Map<string, number[]>();
  for (const row of rows) {
    if (!row.bean_name) continue;
    const list = byBean.get(row.bean_name) ?? [];
    list.push(Number(row.total_score ?? 0));
    byBean.set(row.bean_name, list);
  }
  return [...byBean].filter(([, totals]) => totals.length >= minimum).map(([beanName, totals]) => {
    const scored = totals.filter((t) => t !== 0);
    return { beanName, count: totals.length, averageScore: scored.length === 0 ? 0 : mean(scored) };
  }).sort((a, b) => b.count - a.count);
}

export async function getBeansWithMultipleSessions(client: SupabaseClient, userId: string, minimum = 2): Promise<BeanCount[]> {
  return beansWithMultiple(await allOfUser<StatRow>(client, userId, 'bean_name, total_score'), minimum);
}

// The screen's statistics and beans with two or more records from one read of the user's rows.
export async function getCuppingSummary(client: SupabaseClient, userId: string, now = new Date()): Promise<{ stats: CuppingStats; beans: BeanCount[] }> {
  const rows = await allOfUser<StatRow>(client, userId, STAT_COLUMNS);
  return { stats: statsOf(rows, now), beans: beansWithMultiple(rows) };
}
