import { describe, expect, it, vi } from 'vitest';
import { recordedCloud } from '../../../roast-log/testing/recorded-cloud';
import { dashboardLogFromRow, DASHBOARD_LOG_LIMIT, filterLogs, loadDashboardLogs, logPage, logStatistics, monthFigures, NO_FILTER, type DashboardLog } from './dashboard-logs';

const log = (over: Partial<DashboardLog>): DashboardLog => ({
  ...dashboardLogFromRow({ id: 'x', created_at: new Date(2026, 2, 10, 9).toISOString() }),
  ...over,
});

describe('log filter', () => {
  const logs = [
    log({ id: 'bean', beanName: 'Ethiopia Guji', createdAt: new Date(2026, 2, 10, 23, 59, 30).toISOString() }),
    log({ id: 'machine', machine: 'ETHIOPIA 1', createdAt: new Date(2026, 2, 11, 0, 0, 1).toISOString() }),
    log({ id: 'name', name: 'Kenya AA', machine: 'Probat', createdAt: new Date(2026, 2, 9, 0, 0, 0).toISOString() }),
    log({ id: 'undated', name: 'Old', createdAt: '' }),
  ];
  it.each([
    ['search matches bean and machine in any case', { search: '  ethiopia ' }, ['bean', 'machine']],
    ['search matches the log name', { search: 'kenya' }, ['name']],
    ['machine filter is the exact name', { machine: 'ETHIOPIA' }, []],
    ['machine filter keeps that machine', { machine: 'Probat' }, ['name']],
    ['"to" alone keeps the whole day up to 23:59:59', { to: '2026-03-10' }, ['bean', 'name', 'undated']],
    ['"from" starts at local midnight', { from: '2026-03-10' }, ['bean', 'machine', 'undated']],
    ['one-day range', { from: '2026-03-09', to: '2026-03-09' }, ['name', 'undated']],
  ])('%s', (_, filter, ids) => {
    expect(filterLogs(logs, { ...NO_FILTER, ...filter }).map((l) => l.id)).toEqual(ids);
  });
});

it('pages of 20 with their positions, the request clamped to the pages there are', () => {
  const logs = Array.from({ length: 45 }, (_, i) => log({ id: String(i) }));
  expect([1, 3, 9, 0].map((n) => logPage(logs, n)).map(({ page, pages, from, to, logs: shown }) => [page, pages, from, to, shown[0].id]))
    .toEqual([[1, 3, 1, 20, '0'], [3, 3, 41, 45, '40'], [3, 3, 41, 45, '40'], [1, 3, 1, 20, '0']]);
  expect(logPage([], 1)).toMatchObject({ page: 1, pages: 1, from: 0, to: 0 });
});

it('log statistics: the last 7 × 24 hours, batch in kg, mean minutes', () => {
  const now = new Date(2026, 2, 20, 12);
  const ago = (hours: number) => new Date(now.getTime() - hours * 3600e3).toISOString();
  const stats = logStatistics([
    log({ createdAt: ago(1), inputAmount: 1500, elapsedTime: 600 }),
    log({ createdAt: ago(167), inputAmount: null, elapsedTime: 660 }),
    log({ createdAt: ago(169), inputAmount: 500, elapsedTime: 0 }),
  ], now);
  expect(stats).toEqual({ total: 3, thisWeek: 2, totalBatchKg: 2, averageMinutes: 7 });
});

describe('month figures', () => {
  const now = new Date(2026, 2, 20);
  const march = new Date(2026, 2, 2).toISOString();
  const february = new Date(2026, 1, 15).toISOString();
  it.each([
    ['no production last month shows no change', [log({ createdAt: march, inputAmount: 1000, outputAmount: 800 })], { productionKg: 0.8, changePercent: null, averageLossPercent: 20 }],
    ['change against last month', [log({ createdAt: march, outputAmount: 1500 }), log({ createdAt: february, outputAmount: 1000 })], { productionKg: 1.5, changePercent: 50 }],
    ['a missing drop or charge does not count as a loss', [
      log({ createdAt: march, inputAmount: 1000, outputAmount: 850 }),
      log({ createdAt: march, inputAmount: 1000, outputAmount: null }),
      log({ createdAt: march, inputAmount: 0, outputAmount: 100 }),
    ], { averageLossPercent: 15, roasts: 3 }],
    ['no weighed log leaves the loss empty', [log({ createdAt: march, inputAmount: null, outputAmount: 500 })], { averageLossPercent: null }],
  ])('%s', (_, logs, expected) => {
    expect(monthFigures(logs, now)).toMatchObject(expected);
  });
});

it('reads the newest 1000 without curves and warns when the limit is reached', async () => {
  const rows = Array.from({ length: DASHBOARD_LOG_LIMIT }, (_, i) => ({ id: `l${i}`, created_at: '2026-03-01T00:00:00Z' }));
  for (const [answer, warned] of [[rows, 1], [rows.slice(1), 0]] as const) {
    const { client, requests } = recordedCloud(() => ({ body: answer }));
    const warn = vi.fn();
    expect(await loadDashboardLogs(client, 'u1', warn)).toHaveLength(answer.length);
    expect(warn).toHaveBeenCalledTimes(warned);
    const query = Object.fromEntries(requests[0].query);
    expect(query.select).not.toMatch(/temperature_data|events/);
    expect(query).toMatchObject({ user_id: 'eq.u1', is_hidden: 'not.is.true', limit: '1000' });
  }
});
