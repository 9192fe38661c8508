import { describe, expect, it } from 'vitest';
import { recordedCloud, type RecordedRequest, type Reply } from '../testing/recorded-cloud';
import { amountProblem, isDirty, saveLogEdits, stockDifference, type LogEdits, type SaveRequest } from './log-edits';

const LOG_ID = '0b6f7f0e-8a43-4c8e-9d7e-6f1a2b3c4d5e';
const USER_ID = '9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d';
const COFFEE_ID = '5c6d7e8f-9a0b-4c1d-8e2f-3a4b5c6d7e8f';

const loaded: LogEdits = {
  name: '구지 로스팅',
  beanName: '에티오피아 구지',
  inputAmount: '1000',
  outputAmount: '850',
  notes: '',
  events: [
    { time: 0, label: 'Charge', color: '#22c55e' },
    { time: 480, label: 'First Crack', color: '#f59e0b' },
  ],
};

const request = (edits: Partial<LogEdits>, more: Partial<SaveRequest> = {}): SaveRequest => ({
  logId: LOG_ID,
  userId: USER_ID,
  coffeeId: COFFEE_ID,
  edits: { ...loaded, ...edits },
  loadedEvents: loaded.events,
  saved: { inputAmount: loaded.inputAmount, outputAmount: loaded.outputAmount },
  ...more,
});

const failure: Reply = { status: 500, body: { message: 'connection refused', code: '08006' } };

// Answers every request with success, except the stock calls for the fields named in `failing`.
function cloud(failing: string[] = []) {
  return recordedCloud((r: RecordedRequest) => {
    const body = r.body as Record<string, unknown> | undefined;
    if (r.path === 'rpc/adjust_coffee_stock' && failing.includes(String(body?.p_field))) return failure;
    return { status: r.method === 'PATCH' ? 204 : 200, body: r.method === 'PATCH' ? null : [] };
  });
}

const stockCalls = (requests: RecordedRequest[]) =>
  requests.filter((r) => r.path === 'rpc/adjust_coffee_stock').map((r) => r.body as Record<string, unknown>);

describe('edit checks', () => {
  it('is dirty when any field differs, events compared as a whole', () => {
    expect(isDirty({ ...loaded }, loaded)).toBe(false);
    expect(isDirty({ ...loaded, events: loaded.events.map((e) => ({ ...e })) }, loaded)).toBe(false);
    expect(isDirty({ ...loaded, notes: 'x' }, loaded)).toBe(true);
    expect(isDirty({ ...loaded, events: [{ ...loaded.events[0] }, { ...loaded.events[1], time: 481 }] }, loaded)).toBe(true);
  });

  it.each([
    ['1000', '850', null],
    ['', '', null],
    ['1,200.5', '0', null],
    ['99999999.99', '1', null],
    ['12a', '850', { key: 'amountInvalidNumber', field: 'inputAmount' }],
    ['1000', 'abc', { key: 'amountInvalidNumber', field: 'outputAmount' }],
    ['-1', '850', { key: 'amountNegative', field: 'inputAmount' }],
    ['1000', '100000000', { key: 'amountTooLarge', field: 'outputAmount' }],
  ])('charge %j, drop %j', (inputAmount, outputAmount, expected) => {
    expect(amountProblem({ inputAmount, outputAmount })).toEqual(expected);
  });

  it.each([
    [['1000', '850'], ['1200', '850'], { green: 0.2, roasted: 0 }],
    [['1200', '850'], ['1000', '850'], { green: -0.2, roasted: 0 }],
    [['1000', '850'], ['1000', '900.4'], { green: 0, roasted: 0.05 }],
    [['', ''], ['1000', '850'], { green: 1, roasted: 0.85 }],
    [['1000', '850'], ['', ''], { green: -1, roasted: -0.85 }],
  ])('stock difference from %j to %j', ([input0, output0], [input1, output1], expected) => {
    expect(stockDifference({ inputAmount: input0, outputAmount: output0 }, { inputAmount: input1, outputAmount: output1 })).toEqual(expected);
  });
});

describe('saving an edited log', () => {
  it('writes the row, then takes the larger charge from green stock', async () => {
    const { client, requests } = cloud();
    const outcome = await saveLogEdits(client, request({ inputAmount: '1200', name: '새 이름' }));
    expect(outcome).toEqual({ kind: 'saved', saved: { inputAmount: '1200', outputAmount: '850' }, stockSynced: true });
    const update = requests[0];
    expect([update.method, update.path, update.query]).toEqual(['PATCH', 'roasting_logs', [['id', `eq.${LOG_ID}`], ['user_id', `eq.${USER_ID}`]]]);
    expect(update.body).toMatchObject({ log_name: '새 이름', bean_name: '에티오피아 구지', input_amount: 1200, output_amount: 850, notes: '', events: loaded.events });
    expect(update.body).not.toHaveProperty('first_crack_time');
    expect(stockCalls(requests)).toEqual([{ p_coffee_id: COFFEE_ID, p_field: 'green_stock', p_delta: -0.2 }]);
  });

  it('moves green stock down and roasted stock up in that order when both weights change', async () => {
    const { client, requests } = cloud();
    await saveLogEdits(client, request({ inputAmount: '900', outputAmount: '800' }));
    expect(stockCalls(requests)).toEqual([
      { p_coffee_id: COFFEE_ID, p_field: 'green_stock', p_delta: 0.1 },
      { p_coffee_id: COFFEE_ID, p_field: 'roasted_stock', p_delta: -0.05 },
    ]);
  });

  it.each([
    ['notes only', { notes: '산미 좋음' }, null],
    ['weights typed differently but equal', { inputAmount: '1,000.00' }, null],
    ['a log without a coffee', { inputAmount: '1200' }, { coffeeId: null }],
  ])('%s moves no stock', async (_, edits, more) => {
    const { client, requests } = cloud();
    const outcome = await saveLogEdits(client, request(edits, more ?? {}));
    expect(outcome.kind).toBe('saved');
    expect(requests.map((r) => r.path)).toEqual(['roasting_logs']);
  });

  it('stores empty weights as null', async () => {
    const { client, requests } = cloud();
    await saveLogEdits(client, request({ inputAmount: '', outputAmount: ' ' }, { coffeeId: null }));
    expect(requests[0].body).toMatchObject({ input_amount: null, output_amount: null });
  });

  it('refuses a weight that is not a number and writes nothing', async () => {
    const { client, requests } = cloud();
    expect(await saveLogEdits(client, request({ inputAmount: '12a' }))).toEqual({ kind: 'invalid', problem: { key: 'amountInvalidNumber', field: 'inputAmount' } });
    expect(requests).toEqual([]);
  });

  it('stops with the message and code when the row cannot be written, moving no stock', async () => {
    const { client, requests } = recordedCloud(() => failure);
    expect(await saveLogEdits(client, request({ inputAmount: '1200' }))).toEqual({ kind: 'failed', message: 'connection refused', code: '08006' });
    expect(requests).toHaveLength(1);
  });

  it('after a failed roasted call remembers the charge as followed, so the next save moves only roasted stock', async () => {
    const first = cloud(['roasted_stock']);
    const outcome = await saveLogEdits(first.client, request({ inputAmount: '1200', outputAmount: '1000' }));
    expect(outcome).toEqual({ kind: 'saved', saved: { inputAmount: '1200', outputAmount: '850' }, stockSynced: false });
    expect(stockCalls(first.requests).map((c) => c.p_field)).toEqual(['green_stock', 'roasted_stock']);

    const second = cloud();
    const saved = outcome.kind === 'saved' ? outcome.saved : loaded;
    const retry = await saveLogEdits(second.client, request({ inputAmount: '1200', outputAmount: '1000' }, { saved }));
    expect(retry).toEqual({ kind: 'saved', saved: { inputAmount: '1200', outputAmount: '1000' }, stockSynced: true });
    expect(stockCalls(second.requests)).toEqual([{ p_coffee_id: COFFEE_ID, p_field: 'roasted_stock', p_delta: 0.15 }]);
  });

  it('after a failed green call skips the roasted one and keeps both weights as they were', async () => {
    const { client, requests } = cloud(['green_stock']);
    const outcome = await saveLogEdits(client, request({ inputAmount: '1200', outputAmount: '1000' }));
    expect(outcome).toEqual({ kind: 'saved', saved: { inputAmount: '1000', outputAmount: '850' }, stockSynced: false });
    expect(stockCalls(requests).map((c) => c.p_field)).toEqual(['green_stock']);
  });

  it.each([
    ['moved', [{ time: 0, label: 'Charge', color: '#22c55e' }, { time: 500.4, label: 'First Crack', color: '#f59e0b' }], 500],
    ['removed', [{ time: 0, label: 'Charge', color: '#22c55e' }], null],
  ])('writes first_crack_time when First Crack is %s', async (_, events, expected) => {
    const { client, requests } = cloud();
    await saveLogEdits(client, request({ events }, { coffeeId: null }));
    expect(requests[0].body).toHaveProperty('first_crack_time', expected);
  });
});
