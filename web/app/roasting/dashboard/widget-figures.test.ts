import { describe, expect, it } from 'vitest';
import { recordedCloud } from '../../../roast-log/testing/recorded-cloud';
import { localDateText, readWidgetFigures, startOfLocalWeek } from './widget-figures';

describe('week start', () => {
  it.each([
    ['Sunday counts from the Monday six days earlier', new Date(2026, 2, 22, 23, 0), '2026-03-16'],
    ['Monday starts its own week', new Date(2026, 2, 16, 0, 5), '2026-03-16'],
    ['Wednesday across a month end', new Date(2026, 3, 1, 12), '2026-03-30'],
  ])('%s', (_, now, monday) => {
    expect(localDateText(startOfLocalWeek(now))).toBe(monday);
  });
});

describe('widget figures', () => {
  const sunday = new Date(2026, 2, 22, 15);
  const replies: Record<string, unknown> = {
    roasting_logs: [{ output_amount: '850.5' }, { output_amount: 1000 }],
    green_bean_lots: [],
    coffees: [{ green_stock: 12 }, { green_stock: '3.5' }],
    delivery_entries: [{ total_amount: 50000, paid_amount: 20000 }, { total_amount: 10000, paid_amount: 10000 }],
    cupping_sessions: [{ total_score: 84.25 }, { total_score: 86 }, { total_score: null }],
  };

  it('reads each figure from this week and today, and falls back to coffees without active lots', async () => {
    const { client, requests } = recordedCloud(({ path }) => ({ body: replies[path] }));
    expect(await readWidgetFigures(client, 'u1', sunday)).toEqual({
      today: { ok: true, value: { count: 2, producedGrams: 1850.5 } },
      stock: { ok: true, value: { totalKg: 15.5, lowCount: 1, fromLots: false } },
      delivery: { ok: true, value: { count: 2, totalWon: 60000, outstandingWon: 30000 } },
      cupping: { ok: true, value: { count: 3, averageScore: 85.1 } },
    });
    const query = (path: string) => Object.fromEntries(requests.find((r) => r.path === path)!.query);
    expect(query('delivery_entries')).toMatchObject({ user_id: 'eq.u1', delivery_date: 'gte.2026-03-16' });
    expect(query('cupping_sessions')).toMatchObject({ cupping_date: 'gte.2026-03-16' });
    expect(query('roasting_logs').created_at).toBe(`gte.${new Date(2026, 2, 22).toISOString()}`);
    expect(query('green_bean_lots')).toMatchObject({ status: 'eq.active' });
  });

  it('one failing query leaves the other three', async () => {
    const { client } = recordedCloud(({ path }) =>
      path === 'delivery_entries' ? { status: 500, body: { message: 'boom' } } : { body: path === 'green_bean_lots' ? [{ current_quantity_kg: 4 }, { current_quantity_kg: 6 }] : replies[path] },
    );
    const figures = await readWidgetFigures(client, 'u1', sunday);
    expect(figures.delivery).toEqual({ ok: false });
    expect(figures.stock).toEqual({ ok: true, value: { totalKg: 10, lowCount: 1, fromLots: true } });
    expect([figures.today.ok, figures.cupping.ok]).toEqual([true, true]);
  });
});
