// One roast into the cloud: the save procedure when the cloud has it, otherwise the same work from the page
// (stock check, the row, the optimistic stock movement). The choice of retrying or queueing is the caller's.
import type { SupabaseClient } from '@supabase/supabase-js';
import { moveRoastStock } from '../inventory/coffee-stock';
import { gramsToKg2 } from './amounts';
import { isMissingProcedure, isUniqueViolation, withCode } from './cloud-errors';
import type { RoastLogPayload } from './payload';
import type { Translate } from './translate';

export type CloudSaveResult =
  // `lotShort`: the roast is stored but its lot held less than the charge, so the lot was left as it was.
  | { ok: true; logId: string | null; stockWarning: boolean; lotShort?: boolean }
  | { ok: false; insufficientStock: boolean; message: string };

export interface CloudSaveOptions {
  t: Translate;
  wait?: (ms: number) => Promise<void>;
  random?: () => number;
}

interface ProcedureAnswer {
  success?: boolean;
  log_id?: string | null;
  error?: string | null;
  error_code?: string | null;
  warning?: string | null;
}

export async function saveRoastLog(client: SupabaseClient, payload: RoastLogPayload, options: CloudSaveOptions): Promise<CloudSaveResult> {
  const { data, error } = await client.rpc('save_roasting_log_with_stock', {
    p_log_data: payload,
    p_coffee_id: payload.coffee_id,
    p_input_kg: gramsToKg2(payload.input_amount),
    p_output_kg: gramsToKg2(payload.output_amount),
    p_log_name: payload.log_name,
  });
  if (isMissingProcedure(error)) return fallbackSave(client, payload, options);
  if (error) return { ok: false, insufficientStock: false, message: error.message };
  const answer = (data ?? {}) as ProcedureAnswer;
  if (answer.success !== true) {
    return {
      ok: false,
      insufficientStock: answer.error_code === 'INSUFFICIENT_STOCK',
      message: answer.error || options.t('transaction.saveError'),
    };
  }
  return { ok: true, logId: answer.log_id ?? null, stockWarning: false, lotShort: answer.warning === 'LOT_INSUFFICIENT' };
}

async function insufficientStock(client: SupabaseClient, payload: RoastLogPayload, t: Translate): Promise<string | null> {
  const neededKg = gramsToKg2(payload.input_amount);
  if (!payload.coffee_id || neededKg === null || neededKg <= 0) return null;
  const read = await client.from('coffees').select('green_stock').eq('id', payload.coffee_id).single();
  if (read.error || !read.data) return null;
  const current = Number(read.data.green_stock);
  return current < neededKg ? t('transaction.insufficientStock', { current: current.toFixed(2), needed: neededKg.toFixed(2) }) : null;
}

export async function fallbackSave(client: SupabaseClient, payload: RoastLogPayload, options: CloudSaveOptions): Promise<CloudSaveResult> {
  const shortage = await insufficientStock(client, payload, options.t);
  if (shortage) return { ok: false, insufficientStock: true, message: shortage };

  const inserted = await client.from('roasting_logs').insert(payload).select('id').single();
  if (inserted.error) {
    if (isUniqueViolation(inserted.error) && payload.client_uuid) {
      // Stored by an earlier attempt whose answer was lost; its stock already moved then.
      const earlier = await client.from('roasting_logs').select('id').eq('client_uuid', payload.client_uuid).single();
      if (!earlier.error && earlier.data) return { ok: true, logId: String(earlier.data.id), stockWarning: false };
    }
    return { ok: false, insufficientStock: false, message: withCode(inserted.error) };
  }
  const logId = String(inserted.data.id);
  const usedKg = gramsToKg2(payload.input_amount);
  const madeKg = gramsToKg2(payload.output_amount);
  if (!payload.coffee_id || usedKg === null || madeKg === null) return { ok: true, logId, stockWarning: false };
  const moved = await moveRoastStock(
    client,
    {
      userId: payload.user_id ?? '',
      coffeeId: payload.coffee_id,
      usedKg,
      madeKg,
      useNote: options.t('transaction.stockUseNote', { name: payload.log_name }),
      produceNote: options.t('transaction.stockProduceNote', { name: payload.log_name }),
    },
    options.wait,
    options.random,
  );
  return { ok: true, logId, stockWarning: !moved.ok || moved.ledgerGap };
}
