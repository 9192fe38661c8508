// Synchronisation of the offline queue: one run per page at a time and one per origin through the storage
// lock; the cloud's procedure stores the whole queue, or the page stores it row by row when the procedure is
// missing. Entries that fail stay queued for the next run.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { KeyValueStore } from '../frame/storage';
import { moveRoastStock } from '../inventory/coffee-stock';
import { gramsToKg2 } from './amounts';
import { isMissingProcedure, isUniqueViolation, withCode } from './cloud-errors';
import { readQueue, releaseSyncLock, replaceQueue, settleQueue, takeSyncLock } from './offline-queue';
import { normalizePayload, type RoastLogPayload } from './payload';
import type { Translate } from './translate';

export interface OfflineSyncDeps {
  client: SupabaseClient;
  storage: KeyValueStore;
  nowMs: () => number;
  t: Translate;
  wait?: (ms: number) => Promise<void>;
  log?: (line: string) => void;
  // Runs `work` only while no other window of the origin synchronises, else answers null: a browser keeps each
  // window's local storage in its own process, so the storage lock alone can let two windows through together.
  exclusive?: Exclusive;
}

export type Exclusive = <T>(work: () => Promise<T>) => Promise<T | null>;

export type SyncReport =
  | { kind: 'skipped' }
  | { kind: 'noData'; text: string }
  | { kind: 'error'; text: string }
  | { kind: 'done'; ok: boolean; text: string; successCount: number; failedCount: number; pending: number };

interface Failure {
  log: RoastLogPayload;
  error: string;
}

interface Outcome {
  successCount: number;
  failed: Failure[];
  stockFailures: number;
}

const now: Exclusive = (work) => work();
const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export function createOfflineSync(deps: OfflineSyncDeps) {
  let running = false;

  async function sync(): Promise<SyncReport> {
    if (running) return { kind: 'skipped' };
    running = true;
    try {
      return (await (deps.exclusive ?? now)(locked)) ?? { kind: 'skipped' };
    } finally {
      running = false;
    }
  }

  async function locked(): Promise<SyncReport> {
    // Checked and written before the first await, so two windows on one storage cannot both pass.
    if (!takeSyncLock(deps.storage, deps.nowMs())) return { kind: 'skipped' };
    try {
      return await run();
    } catch (error) {
      return { kind: 'error', text: deps.t('sync.errorTitle', { error: (error as Error).message }) };
    } finally {
      releaseSyncLock(deps.storage);
    }
  }

  async function run(): Promise<SyncReport> {
    const queue = readQueue(deps.storage);
    if (queue.length === 0) {
      replaceQueue(deps.storage, []);
      return { kind: 'noData', text: deps.t('sync.noData') };
    }
    const { data, error } = await deps.client.rpc('sync_offline_roasting_logs', { p_logs: queue });
    let outcome: Outcome;
    if (isMissingProcedure(error)) outcome = await storeOneByOne(queue);
    else if (error) return { kind: 'error', text: deps.t('sync.errorTitle', { error: error.message }) };
    else outcome = procedureOutcome(data);
    settleQueue(deps.storage, queue, outcome.failed.map((failure) => failure.log));
    return report(outcome);
  }

  function procedureOutcome(data: unknown): Outcome {
    const answer = (data ?? {}) as { success_count?: number; failed_logs?: { log?: Record<string, unknown>; error?: string }[] };
    const failed = (answer.failed_logs ?? []).map((entry) => ({ log: normalizePayload(entry.log ?? {}), error: String(entry.error ?? '') }));
    return { successCount: Number(answer.success_count) || 0, failed, stockFailures: 0 };
  }

  async function storeOneByOne(queue: RoastLogPayload[]): Promise<Outcome> {
    const outcome: Outcome = { successCount: 0, failed: [], stockFailures: 0 };
    for (const payload of queue) {
      const inserted = await deps.client.from('roasting_logs').insert(payload).select('id').single();
      if (inserted.error && !(isUniqueViolation(inserted.error) && payload.client_uuid)) {
        outcome.failed.push({ log: payload, error: withCode(inserted.error) });
        continue;
      }
      outcome.successCount += 1;
      // A repeated client_uuid was stored, and its stock moved, by an earlier run.
      if (!inserted.error && !(await moveStock(payload))) outcome.stockFailures += 1;
    }
    return outcome;
  }

  async function moveStock(payload: RoastLogPayload): Promise<boolean> {
    const usedKg = gramsToKg2(payload.input_amount);
    const madeKg = gramsToKg2(payload.output_amount);
    if (!payload.coffee_id || usedKg === null || madeKg === null) return true;
    const name = payload.log_name || deps.t('transaction.offlineLogName');
    // The queue waits 100 ms × attempt between attempts rather than the live save's backoff.
    let attempt = 0;
    const wait = deps.wait ?? sleep;
    const moved = await moveRoastStock(
      deps.client,
      {
        userId: payload.user_id ?? '',
        coffeeId: payload.coffee_id,
        usedKg,
        madeKg,
        useNote: deps.t('transaction.stockUseNote', { name }),
        produceNote: deps.t('transaction.stockProduceNote', { name }),
      },
      () => wait(100 * ++attempt),
    );
    if (!moved.ok) deps.log?.(`[roast-log] stock of an offline roast not moved: ${moved.message}`);
    return moved.ok;
  }

  function report(outcome: Outcome): SyncReport {
    const successCount = outcome.successCount;
    const failedCount = outcome.failed.length;
    let text: string;
    if (failedCount === 0) {
      text = deps.t('sync.completeTitle', { success: successCount });
    } else {
      const details = outcome.failed
        .map((failure, index) => `${index + 1}. ${failure.log.log_name || deps.t('sync.noName')}: ${failure.error}`)
        .join('\n');
      text = deps.t('sync.resultTitle', { success: successCount, failed: failedCount, details });
    }
    if (outcome.stockFailures > 0) text += `\n\n${deps.t('sync.stockWarning', { count: outcome.stockFailures })}`;
    const ok = failedCount === 0 && outcome.stockFailures === 0;
    return { kind: 'done', ok, text, successCount, failedCount, pending: failedCount };
  }

  return { sync, isRunning: () => running };
}

export type OfflineSync = ReturnType<typeof createOfflineSync>;
