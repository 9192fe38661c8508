// The page's stock operations against the real cloud: the ledger's receipts, movements and edits, the fallbacks
// for a cloud without the receipt procedure (same end state), the roast's optimistic stock movement, the roast-log
// synchronisation and the low-stock check.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { changeItemStock, moveRoastStock } from '../../web/inventory/coffee-stock';
import { translate } from '../../web/frame/messages';
import { editLot, moveLotStock, registerInbound } from '../../web/inventory/lot-ledger';
import { checkLotEditFigures, type InboundForm } from '../../web/inventory/lot-forms';
import type { GreenBeanLot } from '../../web/inventory/lot-records';
import { checkLowStockAndNotify } from '../../web/inventory/low-stock';
import { syncRoastingLogs } from '../../web/inventory/roast-log-sync';
import { type Gateway, startGateway, USER_A } from './gateway';

const COFFEE = '00000000-0000-4000-8000-0000000000c1';
const NOW = new Date(2026, 11, 15, 9, 0);

const form = (patch: Partial<InboundForm>): InboundForm => ({
  lotNumber: '', coffeeId: '', beanName: 'Kenya AA', origin: 'Kenya', variety: '', processingMethod: 'Washed',
  supplier: ' Green Co ', purchaseDate: '2026-12-01', arrivalDate: '2026-12-02', quantity: '1', unitPrice: '',
  moisture: '', storageLocation: '', notes: '', ...patch,
});

async function lotById(client: SupabaseClient, id: string): Promise<GreenBeanLot> {
  const { data } = await client.from('green_bean_lots').select('*').eq('id', id).single();
  return data as GreenBeanLot;
}

// Everything the ledger holds, without keys and times, in a stable order.
function ledgerState(gw: Gateway): string {
  return gw.sql(`
    select l.lot_number ~ '^LOT261215-[0-9]{3}$' or l.lot_number = 'LOT-OWN', l.bean_name, l.supplier,
           l.initial_quantity_kg, l.current_quantity_kg, l.unit_price, l.status,
           (select string_agg(concat_ws('/', t.transaction_type, t.quantity_kg, t.balance_kg, t.unit_price,
                                        t.total_amount, t.reason), ' ; ' order by t.created_at, t.balance_kg)
              from public.green_bean_transactions t where t.lot_id = l.id),
           -- Each row's balance follows from the one before it, and the last one is the lot's stock.
           (select bool_and(case t.transaction_type
                              when 'in' then t.balance_kg = coalesce(t.prev, 0) + t.quantity_kg
                              when 'adjustment' then abs(t.balance_kg - t.prev) = t.quantity_kg
                              else t.balance_kg = t.prev - t.quantity_kg end)
                   and (array_agg(t.balance_kg order by t.created_at desc))[1] = l.current_quantity_kg
              from (select t.*, lag(t.balance_kg) over (order by t.created_at) as prev
                      from public.green_bean_transactions t where t.lot_id = l.id) t)
      from public.green_bean_lots l order by l.bean_name, l.initial_quantity_kg`);
}

const ko = (key: string, values?: Record<string, string | number>) => translate('ko', key, values);
const registerInboundKo = (client: SupabaseClient, userId: string, typed: InboundForm, now: Date) =>
  registerInbound(client, userId, typed, ko, now);

// One afternoon at the ledger: a receipt, a second receipt for the same coffee turned into a re-receipt, a
// withdrawal, one refused for lack of stock, a correction, an edit of the stock figure, and an unlinked lot.
async function ledgerAfternoon(gw: Gateway): Promise<string> {
  const client = gw.client(gw.userToken(USER_A));
  gw.sql(`insert into public.coffees (id, user_id, name) values ('${COFFEE}', '${USER_A}', 'Kenya AA')`);
  const first = await registerInboundKo(client, USER_A, form({ coffeeId: COFFEE, quantity: '12.346', unitPrice: '9,000' }), NOW);
  expect(first.kind).toBe('saved');
  const again = await registerInboundKo(client, USER_A, form({ coffeeId: COFFEE, quantity: '3' }), NOW);
  if (again.kind !== 'redirect') throw new Error(`expected a redirect, got ${again.kind}`);
  expect([again.quantityKg, again.reason]).toEqual([3, '재입고']);
  const lotId = again.lot.id;

  expect(await moveLotStock(client, again.lot, { type: 'in', figureKg: 3, reason: '재입고', notes: '' }, NOW))
    .toEqual({ ok: true, balanceKg: 15.35 });
  expect(await moveLotStock(client, await lotById(client, lotId), { type: 'out', figureKg: 2.35, reason: '', notes: 'sample' }, NOW))
    .toEqual({ ok: true, balanceKg: 13 });
  // A stale figure on screen: the cloud refuses and no ledger row is written.
  const stale = { ...(await lotById(client, lotId)), current_quantity_kg: 50 };
  expect(await moveLotStock(client, stale, { type: 'out', figureKg: 20, reason: '', notes: '' }, NOW))
    .toEqual({ ok: false, key: 'alerts.insufficientStock', moved: false });
  expect(await moveLotStock(client, await lotById(client, lotId), { type: 'adjustment', figureKg: 10, reason: '실사', notes: '' }, NOW))
    .toEqual({ ok: true, balanceKg: 10 });
  const lot = await lotById(client, lotId);
  const edit = { beanName: 'Kenya AA ', stock: '9.5', origin: '', variety: '', processingMethod: 'Washed', supplier: '',
    arrivalDate: '2026-12-02', unitPrice: '9000.6', storageLocation: 'B-2', status: 'active' as const, notes: '' };
  const figures = checkLotEditFigures(edit.stock, edit.unitPrice, ko);
  if (!figures.ok) throw new Error(figures.message);
  expect(await editLot(client, lot, edit, figures.figures, '원료수불부에서 재고 수정', NOW)).toEqual({ ok: true });
  expect(await editLot(client, await lotById(client, lotId), edit, figures.figures, '원료수불부에서 재고 수정', NOW))
    .toEqual({ ok: true });
  expect((await registerInboundKo(client, USER_A, form({ lotNumber: ' LOT-OWN ', beanName: 'Brazil', quantity: '1' }), NOW)).kind)
    .toBe('saved');
  return ledgerState(gw);
}

let withProcedure: Gateway;
let withoutProcedure: Gateway;

beforeAll(async () => {
  [withProcedure, withoutProcedure] = await Promise.all([startGateway(), startGateway()]);
  withoutProcedure.sql('drop function public.add_green_bean_lot_with_inbound(jsonb)');
  await withoutProcedure.reloadSchema();
});

afterAll(async () => {
  await Promise.all([withProcedure?.stop(), withoutProcedure?.stop()]);
});

describe('green-bean ledger', () => {
  it('ends in the same state with the receipt procedure and with its two-insert fallback', async () => {
    const [procedure, fallback] = await Promise.all([ledgerAfternoon(withProcedure), ledgerAfternoon(withoutProcedure)]);
    expect(fallback).toBe(procedure);
    const lines = procedure.split('\n');
    // Lot figures, then its ledger rows (type/quantity/balance/price/amount/reason, empty ones left out).
    expect(lines).toEqual([
      't|Brazil|Green Co|1.00|1.00||active|in/1.00/1.00/신규 입고|t',
      't|Kenya AA||12.35|9.50|9001.00|active|in/12.35/12.35/9000.00/111150.00/신규 입고 ; in/3.00/15.35/재입고 ; '
        + 'out/2.35/13.00 ; adjustment/3.00/10.00/실사 ; adjustment/0.50/9.50/원료수불부에서 재고 수정|t',
    ]);
  });

  it('takes the lot back when the fallback cannot write its receipt row, and says when it could not', async () => {
    const gw = withoutProcedure;
    const client = gw.client(gw.userToken(USER_A));
    const lots = () => gw.sql("select count(*) from public.green_bean_lots where bean_name = 'Rollback'");
    gw.sql('revoke insert on public.green_bean_transactions from authenticated');
    try {
      expect(await registerInboundKo(client, USER_A, form({ beanName: 'Rollback', quantity: '2' }), NOW))
        .toMatchObject({ kind: 'error', key: 'alerts.transactionCreateFailedRolledBack' });
      expect(lots()).toBe('0');
      gw.sql('revoke delete on public.green_bean_lots from authenticated');
      expect(await registerInboundKo(client, USER_A, form({ beanName: 'Rollback', quantity: '2' }), NOW))
        .toMatchObject({ kind: 'error', key: 'alerts.transactionCreateFailedOrphan' });
      expect(lots()).toBe('1');
    } finally {
      gw.sql('grant insert on public.green_bean_transactions to authenticated; grant delete on public.green_bean_lots to authenticated');
    }
  });

  it('refuses bad input before anything is written', async () => {
    const gw = withProcedure;
    const before = ledgerState(gw);
    const client = gw.client(gw.userToken(USER_A));
    for (const quantity of ['', '-1', 'abc', '12kg', '1,00', '1000001']) {
      const result = await registerInboundKo(client, USER_A, form({ beanName: 'Nope', quantity }), NOW);
      expect(result.kind).toBe('invalid');
    }
    expect(ledgerState(gw)).toBe(before);
  });
});

describe('roast-log synchronisation', () => {
  it('draws each unsynced roast once from the oldest matching lot and reports the rest', async () => {
    const gw = await startGateway();
    try {
      const client = gw.client(gw.userToken(USER_A));
      gw.sql(`
        insert into public.green_bean_lots (id, user_id, lot_number, bean_name, arrival_date, initial_quantity_kg, current_quantity_kg)
          values ('00000000-0000-4000-8000-0000000000a1', '${USER_A}', 'OLD', 'Sidamo', '2026-01-01', 10, 10),
                 ('00000000-0000-4000-8000-0000000000a2', '${USER_A}', 'NEW', 'Sidamo', '2026-03-01', 10, 10);
        insert into public.roasting_logs (id, user_id, log_name, bean_name, input_amount, created_at) values
          ('00000000-0000-4000-8000-0000000000d1', '${USER_A}', 'Batch 1', 'Sidamo', 2504, '2026-02-03 10:00+00'),
          ('00000000-0000-4000-8000-0000000000d2', '${USER_A}', '', 'Unknown bean', 1000, '2026-02-03 11:00+00'),
          ('00000000-0000-4000-8000-0000000000d3', '${USER_A}', 'Batch 3', 'Sidamo', null, '2026-02-03 12:00+00'),
          ('00000000-0000-4000-8000-0000000000d4', '${USER_A}', 'Batch 4', 'Sidamo', 1000, '2026-02-04 09:00+00');
        -- An earlier run wrote this roast's withdrawal and was interrupted before drawing the lot.
        insert into public.green_bean_transactions (user_id, lot_id, transaction_type, transaction_date, quantity_kg,
                                                    balance_kg, reference_id, reference_type)
          values ('${USER_A}', '00000000-0000-4000-8000-0000000000a1', 'out', '2026-02-04', 1, 9,
                  '00000000-0000-4000-8000-0000000000d4', 'roasting');`);
      expect(await syncRoastingLogs(client, USER_A)).toEqual({
        kind: 'done',
        succeeded: 2,
        skipped: [
          { name: 'Batch 3', reason: 'reasonNoInputAmount' },
          { name: 'Unknown bean', reason: 'reasonNoMatchingLot' },
        ],
        failed: [],
      });
      expect(gw.sql(`select lot_number, current_quantity_kg from public.green_bean_lots order by lot_number`))
        .toBe('NEW|10.00\nOLD|6.50');
      expect(gw.sql(`select count(*), string_agg(reason || ' ' || transaction_date, ',' order by reason)
                       from public.green_bean_transactions where reference_type = 'roasting'`))
        .toBe('2|로스팅 배치: Batch 1 2026-02-03');
      // The skipped roasts are offered again; the drawn ones are not.
      const second = await syncRoastingLogs(client, USER_A);
      expect(second).toMatchObject({ kind: 'done', succeeded: 0 });
      expect(gw.sql(`select current_quantity_kg from public.green_bean_lots where lot_number = 'OLD'`)).toBe('6.50');
    } finally {
      await gw.stop();
    }
  });
});

describe('coffee and blend stock', () => {
  it('records the change the cloud applied, not the typed amount', async () => {
    const gw = withProcedure;
    const client = gw.client(gw.userToken(USER_A));
    gw.sql(`insert into public.coffees (id, user_id, name, green_stock) values
              ('00000000-0000-4000-8000-0000000000c2', '${USER_A}', 'Brazil', 10)`);
    const item = { type: 'coffee-green' as const, id: '00000000-0000-4000-8000-0000000000c2', userId: USER_A, itemName: 'Brazil (생두)' };
    expect(await changeItemStock(client, { ...item, currentKg: 9 }, 'add', '1.005', '')).toEqual({ ok: true, newKg: 11.01 });
    expect(await changeItemStock(client, { ...item, currentKg: 11.01 }, 'set', '11.01', 'count')).toEqual({ ok: true, newKg: 11.01 });
    expect(await changeItemStock(client, { ...item, currentKg: 11.01 }, 'subtract', '12', ''))
      .toEqual({ ok: false, message: '커피 수정 실패: 재고는 음수일 수 없습니다. [23514]' });
    expect(await changeItemStock(client, { ...item, currentKg: 11.01 }, 'add', '-1', ''))
      .toEqual({ ok: false, message: '올바른 수량을 입력해주세요.' });
    expect(gw.sql(`select string_agg(concat_ws('/', change_type, amount, previous_stock, new_stock, notes), ' ; ' order by created_at)
                     from public.stock_transactions where item_id = '00000000-0000-4000-8000-0000000000c2'`))
      .toBe('add/2.01/9.00/11.01 ; set/11.01/11.01/11.01/count');
  });

  it('moves a roast\'s stock optimistically without losing a concurrent roast', async () => {
    const gw = withProcedure;
    const client = gw.client(gw.userToken(USER_A));
    const coffee = '00000000-0000-4000-8000-0000000000c3';
    gw.sql(`insert into public.coffees (id, user_id, name, green_stock) values ('${coffee}', '${USER_A}', 'Race', 4.99)`);
    const move = { userId: USER_A, coffeeId: coffee, usedKg: 0.1, madeKg: 0.08, useNote: '로스팅 사용: r', produceNote: '로스팅 생산: r' };
    const noWait = () => Promise.resolve();
    const results = await Promise.all(Array.from({ length: 6 }, () => moveRoastStock(client, move, noWait)));
    const moved = results.filter((result) => result.ok).length;
    expect(moved).toBeGreaterThan(0);
    expect(gw.sql(`select green_stock, roasted_stock from public.coffees where id = '${coffee}'`))
      .toBe(`${(4.99 - 0.1 * moved).toFixed(2)}|${(0.08 * moved).toFixed(2)}`);
    expect(gw.sql(`select count(*) from public.stock_transactions where coffee_id = '${coffee}'`)).toBe(String(2 * moved));
  });
});

describe('low-stock check', () => {
  it('alerts once per lot until read, and never for an empty blend', async () => {
    const gw = await startGateway();
    try {
      const client = gw.client(gw.userToken(USER_A));
      gw.sql(`
        insert into public.green_bean_lots (user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
          values ('${USER_A}', 'L1', 'Yirgacheffe', 10, 4.9), ('${USER_A}', 'L2', 'Plenty', 10, 10);
        insert into public.blends (user_id, name, stock) values ('${USER_A}', 'Empty', 0), ('${USER_A}', 'House', 3);`);
      const alerts = () => gw.sql(`select string_agg(message, ' | ' order by message) from public.notifications where not is_read`);
      await checkLowStockAndNotify(client, USER_A);
      expect(alerts()).toBe('House (블렌드) 재고가 3kg로 5kg 미만입니다 | Yirgacheffe (생두) 재고가 4.9kg로 5kg 미만입니다');
      await checkLowStockAndNotify(client, USER_A, true);
      expect(gw.sql('select count(*) from public.notifications')).toBe('2');
      gw.sql(`update public.notifications set is_read = true where message like 'Yirgacheffe%'`);
      await checkLowStockAndNotify(client, USER_A, true);
      expect(gw.sql('select count(*) from public.notifications')).toBe('3');
    } finally {
      await gw.stop();
    }
  });
});
