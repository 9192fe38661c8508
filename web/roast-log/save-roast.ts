// Saving a finished roast, from the End dialog to the success message: the checks, auto-registration of a typed
// bean, the automatic name, the payload, the cloud save or the offline queue, and the records kept with a save.
// Resetting the session and advancing the roasting plan stay with the live screen, which reads the outcome.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { KeyValueStore } from '../frame/storage';
import { greenCost, type Pricing } from '../inventory/green-cost';
import { localDate } from '../inventory/quantities';
import { SNAPSHOT_KEY, type FinishedRoast, type RoastEvent, type RoastSaveForm } from '../roasting/types';
import { gramsToKg2, outputExceedsInput, readAmount } from './amounts';
import { advanceBatchCounter, logNameFor } from './batch-name';
import { saveRoastLog } from './cloud-save';
import { appendToQueue } from './offline-queue';
import { buildPayload, type MachineProfile, type RoastLogPayload } from './payload';
import { successMessage } from './save-message';
import type { Translate } from './translate';
import { rememberWeight } from '../roasting/batch-details/weight-memory';

export interface SaveRequest {
  roast: FinishedRoast;
  form: RoastSaveForm;
  events: readonly RoastEvent[];
  firstCrackTime: number | null;
  profile: MachineProfile | null;
  machineId: string;
  pricing?: Pricing;
}

export interface BetweenBatchRecord {
  pending(): unknown;
  drop(): void;
}

export interface RoastSaveDeps {
  client: SupabaseClient;
  storage: KeyValueStore;
  now: () => Date;
  online: () => boolean;
  userId: () => Promise<string | null>;
  confirm: (text: string) => Promise<boolean>;
  t: Translate;
  uuid: () => string;
  backup: (logId: string | null, record: RoastLogPayload) => Promise<void>;
  betweenBatch?: BetweenBatchRecord;
  wait?: (ms: number) => Promise<void>;
  random?: () => number;
  log?: (line: string) => void;
}

export interface Notice {
  level: 'success' | 'warning' | 'error';
  text: string;
}

export type SaveOutcome =
  // Another save is running.
  | { kind: 'ignored' }
  // The roast stays on screen; `clearSelection` names the picked bean and coffee that no longer exist;
  // `registered` the bean and coffee this attempt registered for a typed name, for the form to keep for the next.
  | { kind: 'kept'; notice: Notice | null; clearSelection?: boolean; registered?: RegisteredIds }
  // Queued on the device; the roast is done, with no log id.
  | { kind: 'queued'; notice: Notice; payload: RoastLogPayload }
  | {
      kind: 'saved';
      notice: Notice;
      logId: string | null;
      payload: RoastLogPayload;
      greenCost: number | null;
      registeredCoffeeId: string | null;
    };

export const endsRoast = (outcome: SaveOutcome): boolean => outcome.kind === 'queued' || outcome.kind === 'saved';

const kept = (level: Notice['level'] | null, text = '', clearSelection = false): SaveOutcome => ({
  kind: 'kept',
  notice: level ? { level, text } : null,
  ...(clearSelection ? { clearSelection } : {}),
});

interface Selection {
  beanId: string | null;
  coffeeId: string | null;
  registeredCoffee: boolean;
}

export interface RegisteredIds {
  beanId: string | null;
  coffeeId: string | null;
}

// A save stopped after registering a typed bean hands the new ids back, so the retry does not register another.
function keptWith(outcome: SaveOutcome, form: RoastSaveForm, selection: Selection): SaveOutcome {
  if (outcome.kind !== 'kept') return outcome;
  if (selection.beanId === form.beanId && selection.coffeeId === form.coffeeId) return outcome;
  return { ...outcome, registered: { beanId: selection.beanId, coffeeId: selection.coffeeId } };
}

export function createRoastSaver(deps: RoastSaveDeps) {
  const { t } = deps;
  let saving = false;

  async function save(request: SaveRequest): Promise<SaveOutcome> {
    if (saving) return { kind: 'ignored' };
    saving = true;
    try {
      return await run(request);
    } finally {
      saving = false;
    }
  }

  async function run(request: SaveRequest): Promise<SaveOutcome> {
    let payload: RoastLogPayload | null = null;
    let selection: Selection | null = null;
    try {
      const { form } = request;
      const input = readAmount(form.inputAmount, form.unit, 'input');
      const output = readAmount(form.outputAmount, form.unit, 'output');
      const suspicious = input.ok && output.ok && outputExceedsInput(input.grams, output.grams);
      if (suspicious && !(await deps.confirm(t('confirm.outputExceedsInput')))) return kept(null);
      const userId = await deps.userId();
      if (!userId) return kept('warning', t('toast.loginRequired'));
      for (const check of [input, output]) {
        if (!check.ok) return kept('error', t(check.key, { label: t(`amountLabel.${check.field}`) }));
      }
      const inputGrams = input.ok ? input.grams : null;
      const outputGrams = output.ok ? output.grams : null;

      const online = deps.online();
      if (online) {
        const missing = await missingSelection(form);
        if (missing) return missing;
      }
      selection = online
        ? await registerTypedBean(form, userId, inputGrams)
        : { beanId: form.beanId, coffeeId: form.coffeeId, registeredCoffee: false };
      const now = deps.now();
      payload = buildPayload({
        userId,
        logName: logNameFor(form.logName, deps.storage, now),
        beanName: form.beanName.trim(),
        beanId: selection.beanId,
        coffeeId: selection.coffeeId,
        lotId: form.lotId,
        inputGrams,
        outputGrams,
        notes: form.notes,
        events: request.events,
        curve: request.roast.curve,
        elapsedSeconds: request.roast.elapsedSeconds,
        manualEntry: request.roast.manualEntry,
        firstCrackTime: request.firstCrackTime,
        profile: request.profile,
        machineId: request.machineId,
        clientUuid: request.roast.clientUuid ?? deps.uuid(),
      });
      if (!online) return queue(payload, now, 'toast.savedOffline', 'toast.localStorageFull');

      const saved = await saveRoastLog(deps.client, payload, { t, wait: deps.wait, random: deps.random });
      if (!saved.ok) {
        if (saved.insufficientStock) return keptWith(kept('error', t('toast.insufficientStockBlock')), form, selection);
        if (await deps.confirm(t('confirm.saveRetry', { error: saved.message }))) return keptWith(kept(null), form, selection);
        const queued = queue(payload, now, 'toast.savedLocalFallback', 'toast.saveFailedLocalFull');
        return keptWith(queued, form, selection);
      }
      return await finish(request, payload, now, saved, selection);
    } catch (error) {
      deps.log?.(`[roast-log] save failed: ${(error as Error).message}`);
      if (payload) return queue(payload, deps.now(), 'toast.savedLocalFallback', 'toast.saveFailedLocalFull');
      const unexpected = kept('error', t('toast.saveUnexpectedError'));
      return selection ? keptWith(unexpected, request.form, selection) : unexpected;
    }
  }

  function queue(payload: RoastLogPayload, now: Date, savedKey: string, fullKey: string): SaveOutcome {
    if (!appendToQueue(deps.storage, payload)) return kept('error', t(fullKey));
    advanceBatchCounter(deps.storage, now);
    rememberCharge(payload, now);
    return { kind: 'queued', notice: { level: 'warning', text: t(savedKey, { name: payload.log_name }) }, payload };
  }

  function rememberCharge(payload: RoastLogPayload, now: Date): void {
    if (payload.input_amount === null) return;
    rememberWeight(deps.storage, payload.machine, payload.log_name, payload.bean_name, payload.input_amount, now.getTime());
  }

  async function exists(table: 'beans' | 'coffees' | 'green_bean_lots', id: string | null): Promise<boolean> {
    if (!id) return true;
    const { data, error } = await deps.client.from(table).select('id').eq('id', id).maybeSingle();
    // A failed read proves nothing; only a clean "no such row" stops the save.
    return Boolean(error) || data !== null;
  }

  async function missingSelection(form: RoastSaveForm): Promise<SaveOutcome | null> {
    if (!(await exists('beans', form.beanId)) || !(await exists('coffees', form.coffeeId))) {
      return kept('error', t('toast.greenBeanNotFound'), true);
    }
    if (!(await exists('green_bean_lots', form.lotId))) return kept('error', t('toast.greenBeanLotNotFound'));
    return null;
  }

  async function insertId(table: 'beans' | 'coffees', row: Record<string, unknown>): Promise<string | null> {
    const { data, error } = await deps.client.from(table).insert(row).select('id').single();
    if (error || !data) {
      deps.log?.(`[roast-log] ${table} auto-registration failed: ${error?.message ?? 'no row'}`);
      return null;
    }
    return String(data.id);
  }

  async function registerTypedBean(form: RoastSaveForm, userId: string, inputGrams: number | null): Promise<Selection> {
    const name = form.beanName.trim();
    const selection: Selection = { beanId: form.beanId, coffeeId: form.coffeeId, registeredCoffee: false };
    if (!form.beanTyped || name === '') return selection;
    const notes = t('autoNaming.autoRegisterNote', { date: localDate(deps.now()) });
    if (!selection.beanId) {
      selection.beanId = await insertId('beans', {
        user_id: userId, name, green_stock: 0, country: '', region: '', farm: '', variety: '', process: '', grade: '', notes,
      });
    }
    if (!selection.coffeeId) {
      // The typed coffee starts with exactly this charge in stock, so the roast's movement leaves it empty.
      selection.coffeeId = await insertId('coffees', {
        user_id: userId, name, green_stock: gramsToKg2(inputGrams) ?? 0, roasted_stock: 0, country: '', variety: '', process: '', notes,
      });
      selection.registeredCoffee = selection.coffeeId !== null;
    }
    return selection;
  }

  async function attachBetweenBatch(logId: string | null): Promise<void> {
    const record = deps.betweenBatch?.pending();
    if (!logId || !record) return;
    const { error } = await deps.client.from('roasting_logs').update({ bbp_data: record }).eq('id', logId);
    if (error) deps.log?.(`[roast-log] between-batch record not stored: ${error.message}`);
    else deps.betweenBatch?.drop();
  }

  async function finish(
    request: SaveRequest,
    payload: RoastLogPayload,
    now: Date,
    saved: { logId: string | null; stockWarning: boolean; lotShort?: boolean },
    selection: Selection,
  ): Promise<SaveOutcome> {
    const { logId } = saved;
    rememberCharge(payload, now);
    deps.storage.removeItem(SNAPSHOT_KEY);
    await deps.backup(logId, payload);
    await attachBetweenBatch(logId);
    advanceBatchCounter(deps.storage, now);
    const cost = greenCost(payload.input_amount, request.pricing);
    const text = successMessage(t, payload.log_name, cost, {
      autoRegisteredBean: selection.registeredCoffee,
      stockWarning: saved.stockWarning,
      lotShort: saved.lotShort === true,
      networkLost: request.roast.wentOffline,
      gapCount: request.roast.gapCount,
      gapSeconds: request.roast.gapSeconds,
    });
    return {
      kind: 'saved',
      // A lot left undrawn is for the user to settle, so the message stays until read.
      notice: { level: saved.lotShort ? 'warning' : 'success', text },
      logId,
      payload,
      greenCost: cost,
      registeredCoffeeId: selection.registeredCoffee ? selection.coffeeId : null,
    };
  }

  return { save, isSaving: () => saving };
}

export type RoastSaver = ReturnType<typeof createRoastSaver>;

// RoastSession.save keeps the End dialog when its store rejects; this carries the outcome that kept it.
export class RoastSaveKept extends Error {
  constructor(readonly outcome: SaveOutcome) {
    super(outcome.kind === 'kept' && outcome.notice ? outcome.notice.text : outcome.kind);
    this.name = 'RoastSaveKept';
  }
}

export function sessionStore(saver: RoastSaver, request: Omit<SaveRequest, 'roast'>) {
  return async (roast: FinishedRoast): Promise<SaveOutcome> => {
    const outcome = await saver.save({ ...request, roast });
    if (!endsRoast(outcome)) throw new RoastSaveKept(outcome);
    return outcome;
  };
}
