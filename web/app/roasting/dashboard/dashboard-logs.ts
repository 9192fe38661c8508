// The dashboard's own view of the user's logs: the newest 1000 without their curves, filtered, paged by 20, and the
// figures of the logs tab and the roasted-beans tab.
import type { SupabaseClient } from '@supabase/supabase-js';

export const DASHBOARD_LOG_LIMIT = 1000;
export const DASHBOARD_PAGE_SIZE = 20;
export const COMPARE_MAX = 10;

// Curves and events are left to the compare dialog: a thousand of them would be hundreds of megabytes.
const DASHBOARD_COLUMNS =
  'id, log_name, bean_name, coffee_id, machine, input_amount, output_amount, notes, elapsed_time, first_crack_time, input_temp, output_temp, created_at';

export interface DashboardLog {
  id: string;
  name: string;
  beanName: string;
  coffeeId: string | null;
  machine: string;
  // Grams; null when not given.
  inputAmount: number | null;
  outputAmount: number | null;
  notes: string;
  elapsedTime: number;
  firstCrackTime: number | null;
  inputTemp: number | null;
  outputTemp: number | null;
  createdAt: string;
}

type Row = Record<string, unknown>;

function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}
const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function dashboardLogFromRow(row: Row): DashboardLog {
  return {
    id: text(row.id),
    name: text(row.log_name),
    beanName: text(row.bean_name),
    coffeeId: typeof row.coffee_id === 'string' ? row.coffee_id : null,
    machine: text(row.machine),
    inputAmount: numberOrNull(row.input_amount),
    outputAmount: numberOrNull(row.output_amount),
    notes: text(row.notes),
    elapsedTime: numberOrNull(row.elapsed_time) ?? 0,
    firstCrackTime: numberOrNull(row.first_crack_time),
    inputTemp: numberOrNull(row.input_temp),
    outputTemp: numberOrNull(row.output_temp),
    createdAt: text(row.created_at),
  };
}

export async function loadDashboardLogs(client: SupabaseClient, userId: string, warn: (message: string) => void = console.warn): Promise<DashboardLog[]> {
  const { data, error } = await client
    .from('roasting_logs')
    .select(DASHBOARD_COLUMNS)
    .eq('user_id', userId)
    .not('is_hidden', 'is', true)
    .order('created_at', { ascending: false })
    .order('id', { ascending: false })
    .limit(DASHBOARD_LOG_LIMIT);
  if (error) throw new Error(error.message);
  const rows = Array.isArray(data) ? (data as unknown as Row[]) : [];
  if (rows.length === DASHBOARD_LOG_LIMIT) warn(`[dashboard] 최근 ${DASHBOARD_LOG_LIMIT}개 로그만 표시합니다. 더 오래된 로그는 표시되지 않습니다.`);
  return rows.map(dashboardLogFromRow);
}

export interface LogFilter {
  search: string;
  // Exact machine name; '' for every machine.
  machine: string;
  // Local dates "YYYY-MM-DD"; '' when not set.
  from: string;
  to: string;
}

export const NO_FILTER: LogFilter = { search: '', machine: '', from: '', to: '' };

function localDay(date: string, end: boolean): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  return (end ? new Date(year, month, day, 23, 59, 59, 999) : new Date(year, month, day)).getTime();
}

export function filterLogs(logs: readonly DashboardLog[], filter: LogFilter): DashboardLog[] {
  const needle = filter.search.trim().toLowerCase();
  const from = localDay(filter.from, false);
  const to = localDay(filter.to, true);
  return logs.filter((log) => {
    if (needle && ![log.name, log.beanName, log.machine].some((field) => field.toLowerCase().includes(needle))) return false;
    if (filter.machine && log.machine !== filter.machine) return false;
    const at = Date.parse(log.createdAt);
    // A log without a usable date is never hidden by the range.
    if (Number.isNaN(at)) return true;
    if (from !== null && at < from) return false;
    if (to !== null && at > to) return false;
    return true;
  });
}

export function machineNames(logs: readonly DashboardLog[]): string[] {
  return [...new Set(logs.map((log) => log.machine).filter(Boolean))].sort();
}

export interface LogPage {
  page: number;
  pages: number;
  // 1-based positions shown, 0 and 0 for an empty list.
  from: number;
  to: number;
  logs: DashboardLog[];
}

export function logPage(logs: readonly DashboardLog[], requested: number): LogPage {
  const pages = Math.max(1, Math.ceil(logs.length / DASHBOARD_PAGE_SIZE));
  const page = Math.min(Math.max(1, requested), pages);
  const start = (page - 1) * DASHBOARD_PAGE_SIZE;
  const shown = logs.slice(start, start + DASHBOARD_PAGE_SIZE);
  return { page, pages, from: shown.length ? start + 1 : 0, to: start + shown.length, logs: shown };
}

export interface LogStatistics {
  total: number;
  thisWeek: number;
  totalBatchKg: number;
  // Minutes to one decimal; 0 without logs.
  averageMinutes: number;
}

const WEEK_MS = 7 * 24 * 3600 * 1000;

export function logStatistics(logs: readonly DashboardLog[], now: Date): LogStatistics {
  const since = now.getTime() - WEEK_MS;
  const total = logs.length;
  const seconds = logs.reduce((sum, log) => sum + log.elapsedTime, 0);
  return {
    total,
    thisWeek: logs.filter((log) => Date.parse(log.createdAt) >= since).length,
    totalBatchKg: logs.reduce((sum, log) => sum + (log.inputAmount ?? 0), 0) / 1000,
    averageMinutes: total ? Math.round((seconds / total / 60) * 10) / 10 : 0,
  };
}

export interface MonthFigures {
  productionKg: number;
  // Percent against last month; null ("-") when last month made nothing.
  changePercent: number | null;
  roasts: number;
  coffeesProduced: number;
  // Percent to one decimal; null when no log of the month has both weights and a charge above 0.
  averageLossPercent: number | null;
}

const inMonth = (iso: string, year: number, month: number) => {
  const at = new Date(iso);
  return !Number.isNaN(at.getTime()) && at.getFullYear() === year && at.getMonth() === month;
};

export function monthFigures(logs: readonly DashboardLog[], now: Date): MonthFigures {
  const year = now.getFullYear();
  const month = now.getMonth();
  const last = new Date(year, month - 1, 1);
  const current = logs.filter((log) => inMonth(log.createdAt, year, month));
  const previous = logs.filter((log) => inMonth(log.createdAt, last.getFullYear(), last.getMonth()));
  const made = (list: DashboardLog[]) => list.reduce((sum, log) => sum + (log.outputAmount ?? 0), 0) / 1000;
  const productionKg = made(current);
  const lastKg = made(previous);
  // A missing drop weight is an unfinished record, not a 100 % loss.
  const weighed = current.filter((log) => log.inputAmount !== null && log.inputAmount > 0 && log.outputAmount !== null);
  const losses = weighed.map((log) => ((log.inputAmount! - log.outputAmount!) / log.inputAmount!) * 100);
  return {
    productionKg,
    changePercent: lastKg > 0 ? Math.round(((productionKg - lastKg) / lastKg) * 1000) / 10 : null,
    roasts: current.length,
    coffeesProduced: new Set(current.map((log) => log.coffeeId ?? log.beanName).filter(Boolean)).size,
    averageLossPercent: losses.length ? Math.round((losses.reduce((a, b) => a + b, 0) / losses.length) * 10) / 10 : null,
  };
}
