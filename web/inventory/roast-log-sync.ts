// "로스팅 로그 동기화": roasts whose green weight was never drawn from a lot are drawn now, ten at a time, from the
// oldest matching active lot. Skipped and failed roasts stay unsynced and are offered again next time. Hidden
// (discarded) roasts move no stock. The draw itself is one cloud call that holds the roast while it draws, so two
// windows synchronising at once draw a roast once; a cloud without it gets the step-by-step path.
import type { SupabaseClient } from '@supabase/supabase-js';
import { changeLotStock } from './lot-ledger';
import { isMissingProcedure, type GreenBeanLot } from './lot-records';
import { gramsToKg, round2 } from './quantities';

export const SYNC_BATCH = 10;

interface UnsyncedLog {
  id: string;
  log_name: string | null;
  bean_name: string | null;
  input_amount: number | null;
  created_at: string;
}

export type SyncReason =
  | 'reasonLotLookupFailed'
  | 'reasonNoMatchingLot'
  | 'reasonNoInputAmount'
  | 'reasonExistingCheckFailed'
  | 'reasonOutboundCreateFailed'
  | 'reasonLotStockUpdateFailed'
  | 'reasonInsufficientStock'
  | 'reasonSyncStatusFailed'
  | 'alreadySynced';

export interface SyncOutcome {
  name: string;
  reason: SyncReason;
}

export type SyncResult =
  | { kind: 'loadError' }
  | { kind: 'nothing' }
  | { kind: 'done'; succeeded: number; skipped: SyncOutcome[]; failed: SyncOutcome[] };

function displayName(log: UnsyncedLog): string {
  return log.log_name || log.bean_name || `ID: ${log.id}`;
}

type Step = { ok: true } | { ok: false; skipped: boolean; reason: SyncReason };

async function syncOne(client: SupabaseClient, userId: string, log: UnsyncedLog): Promise<Step> {
  const found = await client
    .from('green_bean_lots')
    .select('*')
    .eq('user_id', userId)
    .eq('status', 'active')
    .eq('bean_name', log.bean_name ?? '')
    .gt('current_quantity_kg', 0)
    .order('arrival_date', { ascending: true })
    .limit(1);
  if (found.error) return { ok: false, skipped: false, reason: 'reasonLotLookupFailed' };
  const lot = (found.data?.[0] ?? null) as GreenBeanLot | null;
  if (!lot) return { ok: false, skipped: true, reason: 'reasonNoMatchingLot' };
  if (log.input_amount === null || log.input_amount === undefined) return { ok: false, skipped: true, reason: 'reasonNoInputAmount' };

  const drawn = await client.rpc('draw_roast_from_lot', { p_log_id: log.id, p_lot_id: lot.id });
  if (isMissingProcedure(drawn.error)) return drawStepByStep(client, userId, log, lot);
  if (drawn.error) return { ok: false, skipped: false, reason: 'reasonLotStockUpdateFailed' };
  switch (drawn.data as string) {
    case 'drawn':
      return { ok: true };
    case 'insufficient':
      return { ok: false, skipped: false, reason: 'reasonInsufficientStock' };
    case 'no_weight':
      return { ok: false, skipped: true, reason: 'reasonNoInputAmount' };
    default:
      // Another window drew it (or it was hidden) since the list was read.
      return { ok: false, skipped: true, reason: 'alreadySynced' };
  }
}

async function drawStepByStep(client: SupabaseClient, userId: string, log: UnsyncedLog, lot: GreenBeanLot): Promise<Step> {
  const weight = gramsToKg(Number(log.input_amount));
  const expectedBalance = round2(Math.max(0, Number(lot.current_quantity_kg) - weight));
  const existing = await client
    .from('green_bean_transactions')
    .select('id')
    .eq('transaction_type', 'out')
    .eq('reference_type', 'roasting')
    .eq('reference_id', log.id)
    .limit(1);
  if (existing.error) return { ok: false, skipped: false, reason: 'reasonExistingCheckFailed' };
  if (!existing.data?.length) {
    const { error } = await client.from('green_bean_transactions').insert({
      user_id: userId,
      lot_id: lot.id,
      lot_number: lot.lot_number,
      bean_name: lot.bean_name,
      transaction_type: 'out',
      transaction_date: String(log.created_at).slice(0, 10),
      quantity_kg: weight,
      balance_kg: expectedBalance,
      reference_id: log.id,
      reference_type: 'roasting',
      reason: `로스팅 배치: ${displayName(log)}`,
    });
    // The roast's one roasting row was written by another window a moment ago: that window draws it.
    if (error?.code === '23505') return { ok: false, skipped: true, reason: 'alreadySynced' };
    if (error) return { ok: false, skipped: false, reason: 'reasonOutboundCreateFailed' };
  }
  const change = await changeLotStock(client, lot.id, -weight);
  if (!change.ok) return { ok: false, skipped: false, reason: change.refused ? 'reasonInsufficientStock' : 'reasonLotStockUpdateFailed' };
  const marked = await client.from('roasting_logs').update({ inventory_synced: true }).eq('id', log.id).eq('user_id', userId);
  return marked.error ? { ok: false, skipped: false, reason: 'reasonSyncStatusFailed' } : { ok: true };
}

export async function syncRoastingLogs(client: SupabaseClient, userId: string): Promise<SyncResult> {
  const { data, error } = await client
    .from('roasting_logs')
    .select('id, log_name, bean_name, input_amount, created_at')
    .eq('user_id', userId)
    .is('inventory_synced', null)
    .not('is_hidden', 'is', true)
    .order('created_at', { ascending: false })
    .limit(SYNC_BATCH);
  if (error) return { kind: 'loadError' };
  if (!data?.length) return { kind: 'nothing' };
  const result = { kind: 'done' as const, succeeded: 0, skipped: [] as SyncOutcome[], failed: [] as SyncOutcome[] };
  for (const log of data as UnsyncedLog[]) {
    const step = await syncOne(client, userId, log);
    if (step.ok) result.succeeded += 1;
    else (step.skipped ? result.skipped : result.failed).push({ name: displayName(log), reason: step.reason });
  }
  return result;
}

// One alert: the success line, then the skipped and failed logs each under their own heading.
export function syncSummary(result: Extract<SyncResult, { kind: 'done' }>, t: (key: string, values?: Record<string, string | number>) => string): string {
  const lines = [t('factory.inventory.sync.summarySuccess', { count: result.succeeded })];
  const section = (heading: string, outcomes: SyncOutcome[]) => {
    if (!outcomes.length) return;
    lines.push('', t(heading, { count: outcomes.length }));
    for (const outcome of outcomes) {
      const reason = outcome.reason === 'alreadySynced' ? 'syncReport.alreadySynced' : `sync.${outcome.reason}`;
      lines.push(`- ${outcome.name}: ${t(`factory.inventory.${reason}`)}`);
    }
  };
  section('factory.inventory.sync.summarySkipped', result.skipped);
  section('factory.inventory.sync.summaryFailed', result.failed);
  return lines.join('\n');
}
