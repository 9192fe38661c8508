import { describe, expect, it } from 'vitest';
import { SNAPSHOT_KEY, type FinishedRoast, type RoastSaveForm } from '../roasting/types';
import { BATCH_COUNTER_KEY } from './batch-name';
import { OFFLINE_QUEUE_KEY, readQueue } from './offline-queue';
import type { RoastLogPayload } from './payload';
import { createRoastSaver, RoastSaveKept, sessionStore, type RoastSaveDeps, type SaveRequest } from './save-roast';
import { fakeCloud, type Answer } from './testing/fake-cloud';
import { FakeStorage } from '../frame/testing/fake-storage';
import { roastLogTexts } from './translate';
import { WEIGHT_MEMORY_KEY } from '../roasting/batch-details/weight-memory';

const t = roastLogTexts('ko');
const AFTERNOON = new Date(2024, 5, 15, 14, 30);

const roast: FinishedRoast = {
  curve: [
    { time: 0, bt: 201.2, et: 230, btRor: 0, etRor: 0, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '' },
    { time: 600, bt: 209.6, et: 240, btRor: 8, etRor: 4, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '' },
  ],
  gaps: [],
  gapCount: 0,
  gapSeconds: 0,
  clientUuid: 'roast-uuid',
  manualEntry: false,
  wentOffline: false,
  elapsedSeconds: 600,
};

const form = (patch: Partial<RoastSaveForm> = {}): RoastSaveForm => ({
  logName: '새 로스팅', beanName: 'Kenya AA', beanTyped: false, beanId: null, coffeeId: 'coffee-1', lotId: null,
  inputAmount: '1000', outputAmount: '850', unit: 'g', notes: '', ...patch,
});

const request = (patch: Partial<RoastSaveForm> = {}): SaveRequest => ({
  roast, form: form(patch), events: [], firstCrackTime: 0, profile: { name: 'S7' }, machineId: 'm1', pricing: { coffeePrice: 9000 },
});

const saved = (): Answer => ({ data: { success: true, log_id: 'log-1' }, error: null });

interface HarnessOptions {
  online?: boolean;
  userId?: string | null;
  procedure?: (name: string, args: Record<string, unknown>) => Answer | Promise<Answer>;
  rows?: Record<string, string[]>;
  confirm?: boolean;
  storage?: FakeStorage;
  overrides?: Partial<RoastSaveDeps>;
}

function harness(options: HarnessOptions = {}) {
  const storage = options.storage ?? new FakeStorage();
  const cloud = fakeCloud(options.procedure ?? saved, options.rows ?? { coffees: ['coffee-1'] });
  const asked: string[] = [];
  const backups: [string | null, RoastLogPayload][] = [];
  const saver = createRoastSaver({
    client: cloud.client,
    storage,
    now: () => AFTERNOON,
    online: () => options.online ?? true,
    userId: async () => (options.userId === undefined ? 'user-1' : options.userId),
    confirm: async (text) => {
      asked.push(text);
      return options.confirm ?? false;
    },
    t,
    uuid: () => 'fresh-uuid',
    backup: async (id, record) => {
      backups.push([id, record]);
    },
    ...options.overrides,
  });
  return { saver, storage, cloud, asked, backups };
}

describe('saving a finished roast online', () => {
  it('calls the save procedure in kilograms and keeps the records of a save', async () => {
    const h = harness();
    h.storage.setItem(SNAPSHOT_KEY, '{}');
    const outcome = await h.saver.save(request());
    expect(h.cloud.calls).toHaveLength(1);
    expect(h.cloud.calls[0]).toMatchObject({
      name: 'save_roasting_log_with_stock',
      args: { p_coffee_id: 'coffee-1', p_input_kg: 1, p_output_kg: 0.85, p_log_name: '#2024061514300001' },
    });
    const payload = h.cloud.calls[0].args.p_log_data as RoastLogPayload;
    expect(payload).toMatchObject({
      user_id: 'user-1', input_amount: 1000, output_amount: 850, first_crack_time: null, input_temp: 201, output_temp: 210,
      machine: 'S7', client_uuid: 'roast-uuid',
    });
    expect(outcome).toMatchObject({
      kind: 'saved', logId: 'log-1', greenCost: 9000,
      notice: { level: 'success', text: '"#2024061514300001" 로스팅 로그가 저장되었습니다! (생두 원가 약 9,000원)' },
    });
    expect(h.backups).toEqual([['log-1', payload]]);
    expect(h.storage.getItem(SNAPSHOT_KEY)).toBeNull();
    expect(h.storage.json(BATCH_COUNTER_KEY)).toEqual({ date: '2024-06-15', count: 2 });
    expect(Object.keys(h.storage.json(WEIGHT_MEMORY_KEY) as object).sort()).toEqual(['S7|', 'S7|Kenya AA']);
  });

  it.each([
    ['a drop above the charge, not confirmed', {}, { outputAmount: '1001' }, null],
    ['no signed-in user', { userId: null }, {}, { level: 'warning', text: '로그인이 필요합니다.' }],
    ['a charge that is no number', {}, { inputAmount: '1,00' }, { level: 'error', text: '투입량에 올바른 숫자를 입력해주세요.' }],
    ['a negative drop', {}, { outputAmount: '-1' }, { level: 'error', text: '배출량은(는) 0 이상이어야 합니다.' }],
    ['a charge of 100,000 kg', {}, { inputAmount: '100000', unit: 'kg' as const }, { level: 'error', text: '투입량 값이 너무 큽니다.' }],
    ['a lot that no longer exists', {}, { lotId: 'lot-gone' }, { level: 'error', text: t('toast.greenBeanLotNotFound') }],
  ])('stops before saving on %s', async (_case, options: HarnessOptions, patch, notice) => {
    const h = harness(options);
    expect(await h.saver.save(request(patch))).toEqual({ kind: 'kept', notice });
    expect(h.cloud.calls).toEqual([]);
    expect(h.storage.items.size).toBe(0);
  });

  it('asks before saving a drop above the charge, and saves when confirmed', async () => {
    const h = harness({ confirm: true });
    expect((await h.saver.save(request({ outputAmount: '1001' }))).kind).toBe('saved');
    expect(h.asked).toEqual([t('confirm.outputExceedsInput')]);
  });

  it('clears the selection when the picked coffee was deleted meanwhile', async () => {
    const h = harness({ rows: {} });
    expect(await h.saver.save(request())).toEqual({
      kind: 'kept', notice: { level: 'error', text: t('toast.greenBeanNotFound') }, clearSelection: true,
    });
  });

  it('keeps the roast on screen when the coffee has too little green stock', async () => {
    const h = harness({ procedure: () => ({ data: { success: false, error_code: 'INSUFFICIENT_STOCK', error: '재고 부족' }, error: null }) });
    expect(await h.saver.save(request())).toEqual({ kind: 'kept', notice: { level: 'error', text: t('toast.insufficientStockBlock') } });
    expect(h.asked).toEqual([]);
    expect(h.storage.getItem(OFFLINE_QUEUE_KEY)).toBeNull();
  });

  it('saves a roast whose lot held too little and says the lot was not drawn', async () => {
    const h = harness({ procedure: () => ({ data: { success: true, log_id: 'log-1', lot: 'insufficient', warning: 'LOT_INSUFFICIENT' }, error: null }) });
    const outcome = await h.saver.save(request({ lotId: null, logName: 'Kenya' }));
    expect(outcome).toMatchObject({ kind: 'saved', logId: 'log-1' });
    expect(outcome.kind === 'saved' && outcome.notice).toEqual({
      level: 'warning',
      text: `"Kenya" 로스팅 로그가 저장되었습니다! (생두 원가 약 9,000원)\n\n참고:\n${t('saveMessage.lotInsufficient')}`,
    });
  });

  describe('after a failed save', () => {
    const failing = () => ({ data: null, error: { message: 'upstream timeout', code: '57014' } });

    it('returns to the screen when the user retries', async () => {
      const h = harness({ procedure: failing, confirm: true });
      expect(await h.saver.save(request())).toEqual({ kind: 'kept', notice: null });
      expect(h.asked).toEqual([t('confirm.saveRetry', { error: 'upstream timeout' })]);
      expect(h.storage.getItem(OFFLINE_QUEUE_KEY)).toBeNull();
    });

    it('queues the roast when the user declines, with the same key for the later sync', async () => {
      const h = harness({ procedure: failing, confirm: false });
      const outcome = await h.saver.save(request({ logName: 'Kenya' }));
      expect(outcome).toMatchObject({ kind: 'queued', notice: { text: t('toast.savedLocalFallback', { name: 'Kenya' }) } });
      expect(readQueue(h.storage).map((entry) => entry.client_uuid)).toEqual(['roast-uuid']);
      expect(h.backups).toEqual([]);
    });

    it('hands back the bean and coffee registered for a typed name, so the retry registers nothing more', async () => {
      let attempts = 0;
      const h = harness({ procedure: () => (++attempts === 1 ? failing() : saved()), confirm: true, rows: {} });
      const typed = { beanTyped: true, beanName: 'Yirgacheffe', coffeeId: null };
      const first = await h.saver.save(request(typed));
      expect(first).toEqual({ kind: 'kept', notice: null, registered: { beanId: 'beans-1', coffeeId: 'coffees-1' } });
      const retried = await h.saver.save(request({ ...typed, beanId: 'beans-1', coffeeId: 'coffees-1' }));
      expect(retried.kind).toBe('saved');
      expect([h.cloud.inserted.beans?.length, h.cloud.inserted.coffees?.length]).toEqual([1, 1]);
      expect(h.cloud.calls.map((c) => c.args.p_coffee_id)).toEqual(['coffees-1', 'coffees-1']);
    });

    it('says so when the device has no room to queue it', async () => {
      const h = harness({ procedure: failing, storage: new FakeStorage(100) });
      expect(await h.saver.save(request())).toEqual({ kind: 'kept', notice: { level: 'error', text: t('toast.saveFailedLocalFull') } });
    });

    it('queues the roast when the call itself throws', async () => {
      const h = harness({ procedure: () => Promise.reject(new Error('socket hang up')) });
      expect((await h.saver.save(request())).kind).toBe('queued');
      expect(readQueue(h.storage)).toHaveLength(1);
    });
  });

  it('ignores a second save while one is running', async () => {
    let release: ((answer: Answer) => void) | undefined;
    const h = harness({ procedure: () => (release === undefined ? new Promise<Answer>((done) => (release = done)) : saved()) });
    const first = h.saver.save(request());
    expect(await h.saver.save(request())).toEqual({ kind: 'ignored' });
    await new Promise((done) => setTimeout(done, 0));
    release?.(saved());
    expect((await first).kind).toBe('saved');
    expect(h.cloud.calls).toHaveLength(1);
    expect((await h.saver.save(request())).kind).toBe('saved');
  });
});

describe('failures before a payload exists', () => {
  it('show the unexpected-error notice and queue nothing', async () => {
    const h = harness({ overrides: { userId: () => Promise.reject(new Error('auth storage broken')) } });
    expect(await h.saver.save(request())).toEqual({ kind: 'kept', notice: { level: 'error', text: t('toast.saveUnexpectedError') } });
    expect(h.storage.getItem(OFFLINE_QUEUE_KEY)).toBeNull();
  });
});

describe('the session hand-off', () => {
  it('resolves when the roast is done and rejects, carrying the outcome, when it stays on screen', async () => {
    const { roast: _roast, ...rest } = request();
    const done = await sessionStore(harness().saver, rest)(roast);
    expect(done.kind).toBe('saved');
    const refused = sessionStore(harness({ userId: null }).saver, rest)(roast);
    await expect(refused).rejects.toBeInstanceOf(RoastSaveKept);
    await expect(refused).rejects.toMatchObject({ outcome: { kind: 'kept', notice: { text: t('toast.loginRequired') } } });
  });
});

describe('saving a finished roast offline', () => {
  it('queues it, numbers the batch and remembers the charge without touching the cloud', async () => {
    const h = harness({ online: false, rows: {} });
    const outcome = await h.saver.save(request());
    expect(outcome).toMatchObject({ kind: 'queued', notice: { level: 'warning', text: t('toast.savedOffline', { name: '#2024061514300001' }) } });
    expect(h.cloud.calls).toEqual([]);
    expect(readQueue(h.storage)).toEqual([(outcome as { payload: RoastLogPayload }).payload]);
    expect(h.storage.json(BATCH_COUNTER_KEY)).toEqual({ date: '2024-06-15', count: 2 });
    expect((h.storage.json(WEIGHT_MEMORY_KEY) as Record<string, { g: number }>)['S7|Kenya AA'].g).toBe(1000);
  });

  it('stops with the storage notice when the queue cannot be written', async () => {
    const h = harness({ online: false, storage: new FakeStorage(100) });
    expect(await h.saver.save(request())).toEqual({ kind: 'kept', notice: { level: 'error', text: t('toast.localStorageFull') } });
    expect(h.storage.getItem(BATCH_COUNTER_KEY)).toBeNull();
  });
});
