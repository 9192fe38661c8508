// The page's roast save path against the real cloud, once with the save and sync procedures and once on a cloud
// without them, where the page does their work itself: a lost answer, a refused charge, a typed bean, and the
// offline queue.
import { randomUUID } from 'node:crypto';

import type { RealtimeClientOptions } from '@supabase/realtime-js';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import ws from 'ws';

import { OFFLINE_QUEUE_KEY, readQueue } from '../../web/roast-log/offline-queue';
import { createOfflineSync } from '../../web/roast-log/offline-sync';
import { normalizePayload } from '../../web/roast-log/payload';
import { createRoastSaver, type SaveRequest } from '../../web/roast-log/save-roast';
import { FakeStorage } from '../../web/frame/testing/fake-storage';
import { roastLogTexts } from '../../web/roast-log/translate';
import type { FinishedRoast, RoastSaveForm } from '../../web/roasting/types';
import { type Gateway, startGateway, USER_A } from './gateway';

const t = roastLogTexts('ko');
const NOW = new Date(2026, 11, 15, 14, 30);
const KENYA = '00000000-0000-4000-8000-0000000000c1';
const SHORT = '00000000-0000-4000-8000-0000000000c2';
const NOT_MINE = '00000000-0000-4000-8000-0000000000c3';
const ETHIOPIA = '00000000-0000-4000-8000-0000000000c4';

let withProcedures: Gateway;
let withoutProcedures: Gateway;

beforeAll(async () => {
  [withProcedures, withoutProcedures] = await Promise.all([startGateway(), startGateway()]);
  for (const gw of [withProcedures, withoutProcedures]) {
    gw.sql(`insert into public.coffees (id, user_id, name, green_stock, price) values
              ('${KENYA}', '${USER_A}', 'Kenya AA', 20, 9000), ('${SHORT}', '${USER_A}', 'Short', 0.5, null),
              ('${ETHIOPIA}', '${USER_A}', 'Ethiopia', 5, 12000)`);
  }
  withoutProcedures.sql(`drop function public.save_roasting_log_with_stock(jsonb, uuid, numeric, numeric, text);
                         drop function public.sync_offline_roasting_logs(jsonb);`);
  await withoutProcedures.reloadSchema();
});

afterAll(async () => {
  await Promise.all([withProcedures?.stop(), withoutProcedures?.stop()]);
});

// How each path reports a store whose answer was lost: the page's own insert adds the (absent) error code.
const PATHS = [
  ['the procedures', () => withProcedures, 'TypeError: fetch failed'],
  ['the page fallback', () => withoutProcedures, 'TypeError: fetch failed (unknown)'],
] as const;

// The first stored roast's answer is dropped after the cloud has acted on it, as a dropped connection would.
function clientFor(gw: Gateway, loseFirstStore = false): SupabaseClient {
  let lost = !loseFirstStore;
  const fetchThrough: typeof fetch = async (input, init) => {
    const response = await fetch(input, init);
    const url = input instanceof Request ? input.url : String(input);
    if (!lost && init?.method === 'POST' && response.ok && /rpc\/save_roasting_log_with_stock|\/roasting_logs\b/.test(url)) {
      lost = true;
      throw new TypeError('fetch failed');
    }
    return response;
  };
  return createClient(gw.url, gw.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { headers: { Authorization: `Bearer ${gw.userToken(USER_A)}` }, fetch: fetchThrough },
    realtime: { transport: ws as unknown as NonNullable<RealtimeClientOptions['transport']> },
  });
}

const roast = (): FinishedRoast => ({
  curve: [
    { time: 0, bt: 200.4, et: 230, btRor: 0, etRor: 0, power: 60, airflow: 3, drumSpeed: 50, gas: null, timestamp: NOW.toISOString() },
    { time: 600, bt: 210.6, et: 240, btRor: 7.5, etRor: 4, power: 60, airflow: 3, drumSpeed: 50, gas: null, timestamp: NOW.toISOString() },
  ],
  gaps: [],
  gapCount: 0,
  gapSeconds: 0,
  clientUuid: randomUUID(),
  manualEntry: false,
  wentOffline: false,
  elapsedSeconds: 600.4,
});

const request = (form: Partial<RoastSaveForm>, finished = roast()): SaveRequest => ({
  roast: finished,
  form: {
    logName: '', beanName: 'Kenya AA', beanTyped: false, beanId: null, coffeeId: KENYA, lotId: null, inputAmount: '1000',
    outputAmount: '850', unit: 'g', notes: '', ...form,
  },
  events: [{ time: 0, label: 'Charge', color: '#3b82f6' }],
  firstCrackTime: 0,
  profile: { name: 'S7', btEnabled: true, btUnit: '°C' },
  machineId: 'machine-1',
});

interface SaverOptions {
  online?: boolean;
  retry?: boolean;
  bbp?: object;
}

function saverFor(client: SupabaseClient, storage: FakeStorage, options: SaverOptions = {}) {
  const asked: string[] = [];
  let bbp = options.bbp ?? null;
  const saver = createRoastSaver({
    client,
    storage,
    now: () => NOW,
    online: () => options.online ?? true,
    userId: async () => USER_A,
    confirm: async (text) => {
      asked.push(text);
      return options.retry ?? false;
    },
    t,
    uuid: randomUUID,
    backup: async () => {},
    betweenBatch: { pending: () => bbp, drop: () => (bbp = null) },
    wait: async () => {},
  });
  return { saver, asked };
}

const stock = (gw: Gateway, coffee: string) => gw.sql(`select green_stock || '/' || roasted_stock from public.coffees where id = '${coffee}'`);

describe.each(PATHS)('with %s', (_path, gateway, lostAnswer) => {
  it('stores a roast saved again after a lost answer once and reports the first id', async () => {
    const gw = gateway();
    const { saver, asked } = saverFor(clientFor(gw, true), new FakeStorage(), { retry: true });
    const finished = roast();
    const first = await saver.save(request({ logName: 'lost answer' }, finished));
    expect(first).toEqual({ kind: 'kept', notice: null });
    expect(asked).toEqual([t('confirm.saveRetry', { error: lostAnswer })]);
    const second = await saver.save(request({ logName: 'lost answer' }, finished));
    const stored = gw.sql(`select id from public.roasting_logs where client_uuid = '${finished.clientUuid}'`);
    expect(stored).toMatch(/^[0-9a-f-]{36}$/);
    expect(second).toMatchObject({ kind: 'saved', logId: stored });
  });

  it('refuses a 1000 g charge on a coffee with 0.5 kg green and stores nothing', async () => {
    const gw = gateway();
    const storage = new FakeStorage();
    const { saver, asked } = saverFor(clientFor(gw), storage);
    const outcome = await saver.save(request({ coffeeId: SHORT, beanName: 'Short' }));
    expect(outcome).toEqual({ kind: 'kept', notice: { level: 'error', text: t('toast.insufficientStockBlock') } });
    expect(asked).toEqual([]);
    expect(gw.sql(`select count(*) from public.roasting_logs where coffee_id = '${SHORT}'`)).toBe('0');
    expect(gw.sql(`select count(*) from public.stock_transactions where coffee_id = '${SHORT}'`)).toBe('0');
    expect(stock(gw, SHORT)).toBe('0.50/0.00');
    expect(storage.getItem(OFFLINE_QUEUE_KEY)).toBeNull();
  });

  it('synchronises the offline queue once from two windows and keeps only the roast the cloud refused', async () => {
    const gw = gateway();
    const storage = new FakeStorage();
    const offline = saverFor(clientFor(gw), storage, { online: false }).saver;
    for (const amounts of [{ inputAmount: '1000', outputAmount: '840' }, { inputAmount: '500', outputAmount: '' }]) {
      expect((await offline.save(request({ logName: 'offline', ...amounts }))).kind).toBe('queued');
    }
    const foreign = normalizePayload({ user_id: USER_A, log_name: 'foreign', coffee_id: NOT_MINE, input_amount: 100, output_amount: 80,
      client_uuid: randomUUID() });
    const queued = readQueue(storage).map((payload) => payload.client_uuid);
    const charged = readQueue(storage)[0];
    storage.setItem(OFFLINE_QUEUE_KEY, JSON.stringify([...readQueue(storage), foreign]));
    const before = stock(gw, KENYA);

    const windows = [0, 1].map(() => createOfflineSync({ client: clientFor(gw), storage, nowMs: () => NOW.getTime(), t, wait: async () => {} }));
    const reports = await Promise.all(windows.map((window) => window.sync()));
    expect(reports.map((report) => report.kind).sort()).toEqual(['done', 'skipped']);
    expect(reports.find((report) => report.kind === 'done')).toMatchObject({ ok: false, successCount: 2, failedCount: 1 });
    expect(readQueue(storage)).toEqual([foreign]);
    expect(gw.sql(`select string_agg(input_amount || '/' || coalesce(output_amount::text, '-'), ' ' order by input_amount)
                     from public.roasting_logs where client_uuid in ('${queued.join("', '")}')`)).toBe('500.00/- 1000.00/840.00');
    // Only the roast with both weights moves stock: 1 kg green out, 0.84 kg roasted in.
    const [green, roasted] = before.split('/').map(Number);
    expect(stock(gw, KENYA)).toBe(`${(green - 1).toFixed(2)}/${(roasted + 0.84).toFixed(2)}`);

    // A roast queued again (a window that missed the first run) counts as stored, without a second row or movement.
    storage.setItem(OFFLINE_QUEUE_KEY, JSON.stringify([charged, ...readQueue(storage)]));
    const again = await windows[0].sync();
    expect(again).toMatchObject({ kind: 'done', successCount: 1, failedCount: 1 });
    expect(readQueue(storage)).toEqual([foreign]);
    expect(gw.sql(`select count(*) from public.roasting_logs where client_uuid = '${charged.client_uuid}'`)).toBe('1');
    expect(stock(gw, KENYA)).toBe(`${(green - 1).toFixed(2)}/${(roasted + 0.84).toFixed(2)}`);
  });
});

// What the comparison looks at: the two coffees the afternoon touched, their roasts and movements, and the roast
// saved without a coffee; keys and times left out.
function afternoonState(gw: Gateway): string {
  return gw.sql(`
    select c.name, c.green_stock, c.roasted_stock, c.notes,
           (select string_agg(concat_ws('/', l.log_name, l.bean_name, b.name, l.input_amount, l.output_amount,
                                        coalesce(l.first_crack_time::text, 'none'), l.elapsed_time, l.machine,
                                        l.machine_config ->> 'btUnit', l.input_temp, l.output_temp,
                                        jsonb_array_length(l.events), jsonb_array_length(l.temperature_data),
                                        coalesce(l.bbp_data ->> 'durationSec', 'no bbp'), l.is_hidden, l.is_manual_entry), ' ; ' order by l.log_name)
              from public.roasting_logs l left join public.beans b on b.id = l.bean_id where l.coffee_id = c.id),
           (select string_agg(concat_ws('/', t.transaction_type, t.stock_type, t.quantity, t.notes), ' ; '
                              order by t.transaction_type)
              from public.stock_transactions t where t.coffee_id = c.id)
      from public.coffees c where c.name in ('Typed Guji', 'Ethiopia')
    union all
    select concat_ws('/', log_name, bean_name, input_amount, coalesce(output_amount::text, '-'), coffee_id is null), null, null,
           null, null, null
      from public.roasting_logs where log_name = 'no coffee'
    order by 1`);
}

// A typed bean, an automatic name on a stocked coffee, and a roast without a coffee.
async function afternoon(gw: Gateway): Promise<{ state: string; messages: string[] }> {
  const storage = new FakeStorage();
  const bbp = { durationSec: 90, targetTemp: 200, targetSource: 'lastBatch', referenceLogId: null, recovery: [] };
  const { saver } = saverFor(clientFor(gw), storage, { bbp });
  const outcomes = [
    await saver.save(request({ logName: 'Typed Guji', beanName: ' Typed Guji ', beanTyped: true, coffeeId: null })),
    await saver.save({
      ...request({ logName: '새 로스팅', beanName: 'Ethiopia', coffeeId: ETHIOPIA, inputAmount: '1.2', outputAmount: '1.01', unit: 'kg' }),
      pricing: { coffeePrice: 12000 },
    }),
    await saver.save(request({ logName: 'no coffee', beanName: '', coffeeId: null, outputAmount: '' })),
  ];
  const messages = outcomes.map((outcome) => (outcome.kind === 'saved' ? outcome.notice.text : outcome.kind));
  return { state: afternoonState(gw), messages };
}

it('ends in the same state with the procedures and with the page fallback, a typed bean ending at 0 green', async () => {
  const [procedure, fallback] = await Promise.all([afternoon(withProcedures), afternoon(withoutProcedures)]);
  expect(fallback).toEqual(procedure);
  expect(procedure.messages).toEqual([
    `${t('saveMessage.saved', { name: 'Typed Guji' })}\n\n${t('saveMessage.noteHeader')}\n${t('saveMessage.autoRegisteredBean')}`,
    `${t('saveMessage.saved', { name: '#2026121514300002' })}${t('saveMessage.materialCost', { value: '14,400' })}`,
    t('saveMessage.saved', { name: 'no coffee' }),
  ]);
  const date = '2026-12-15';
  expect(procedure.state.split('\n')).toEqual([
    `Ethiopia|3.80|1.01||#2026121514300002/Ethiopia/1200.00/1010.00/none/600/S7/°C/200/211/1/2/no bbp/f/f|` +
      'roast/roasted/1.01/로스팅 생산: #2026121514300002 ; use/green/-1.20/로스팅 사용: #2026121514300002',
    // The typed bean became a coffee holding exactly the charge, which the roast then used up.
    `Typed Guji|0.00|0.85|${t('autoNaming.autoRegisterNote', { date })}|` +
      `Typed Guji/Typed Guji/Typed Guji/1000.00/850.00/none/600/S7/°C/200/211/1/2/90/f/f|` +
      'roast/roasted/0.85/로스팅 생산: Typed Guji ; use/green/-1.00/로스팅 사용: Typed Guji',
    'no coffee/미입력/1000.00/-/t|||||',
  ]);
});
