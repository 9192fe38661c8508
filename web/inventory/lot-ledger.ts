// What the ledger's dialogs do to the cloud: register a lot with its receipt row (the procedure, else two inserts
// with a rollback), move a lot's stock through the stock procedure and record the balance it answered, and edit a
// lot, turning a changed stock figure into an adjustment row.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  checkInboundForm,
  trimInboundForm,
  type InboundCheck,
  type InboundForm,
  type LotEditFigures,
  type LotMoveType,
  type Translate,
} from './lot-forms';
import { generateLotNumber } from './lot-number';
import { firstRow, isMissingProcedure, type GreenBeanLot, type LotStatus } from './lot-records';
import { localDate, round2 } from './quantities';

export const LOT_COFFEE_CONSTRAINT = 'uniq_green_bean_lots_coffee_id';
export const REORDER_REASON = '재입고';

export type InboundResult =
  | { kind: 'invalid'; form: InboundForm; check: InboundCheck }
  | { kind: 'saved'; form: InboundForm }
  // The coffee already has an active lot: the page opens the transaction dialog on it as a re-receipt.
  | { kind: 'redirect'; form: InboundForm; lot: GreenBeanLot; quantityKg: number; reason: string }
  | { kind: 'error'; form: InboundForm; key: string };

export function buildLotRow(userId: string, form: InboundForm, check: InboundCheck, lotNumber: string) {
  const orNull = (text: string) => text || null;
  return {
    user_id: userId,
    lot_number: lotNumber,
    coffee_id: orNull(form.coffeeId),
    bean_name: form.beanName,
    origin: orNull(form.origin),
    variety: orNull(form.variety),
    processing_method: orNull(form.processingMethod),
    supplier: form.supplier,
    purchase_date: form.purchaseDate,
    arrival_date: form.arrivalDate,
    initial_quantity_kg: check.quantityKg,
    current_quantity_kg: check.quantityKg,
    unit_price: check.unitPrice,
    moisture_content: check.moisture,
    storage_location: orNull(form.storageLocation),
    notes: orNull(form.notes),
    status: 'active' as LotStatus,
  };
}

type LotRow = ReturnType<typeof buildLotRow>;

export function receiptRow(lot: Pick<GreenBeanLot, 'id' | 'user_id' | 'lot_number' | 'bean_name' | 'arrival_date' | 'unit_price' | 'initial_quantity_kg'>) {
  const quantity = round2(Number(lot.initial_quantity_kg));
  const price = lot.unit_price === null ? null : round2(Number(lot.unit_price));
  return {
    user_id: lot.user_id,
    lot_id: lot.id,
    lot_number: lot.lot_number,
    bean_name: lot.bean_name,
    transaction_type: 'in',
    transaction_date: lot.arrival_date,
    quantity_kg: quantity,
    balance_kg: quantity,
    unit_price: price,
    total_amount: price === null ? null : round2(quantity * price),
    reason: '신규 입고',
  };
}

async function redirectToActiveLot(client: SupabaseClient, form: InboundForm, quantityKg: number): Promise<InboundResult> {
  const { data } = await client
    .from('green_bean_lots')
    .select('*')
    .eq('coffee_id', form.coffeeId)
    .eq('status', 'active')
    .maybeSingle();
  if (!data) return { kind: 'error', form, key: 'alerts.addLotDuplicateCoffee' };
  return { kind: 'redirect', form, lot: data as GreenBeanLot, quantityKg, reason: REORDER_REASON };
}

// The two inserts the procedure would have made, for a cloud without it.
async function insertLotAndReceipt(client: SupabaseClient, form: InboundForm, row: LotRow, quantityKg: number): Promise<InboundResult> {
  const inserted = await client.from('green_bean_lots').insert(row).select().single();
  if (inserted.error || !inserted.data) {
    const duplicate = inserted.error?.code === '23505' && inserted.error.message.includes(LOT_COFFEE_CONSTRAINT);
    if (duplicate && form.coffeeId) return redirectToActiveLot(client, form, quantityKg);
    return { kind: 'error', form, key: 'alerts.addLotError' };
  }
  const lot = inserted.data as GreenBeanLot;
  const receipt = await client.from('green_bean_transactions').insert(receiptRow(lot));
  if (!receipt.error) return { kind: 'saved', form };
  const undo = await client.from('green_bean_lots').delete().eq('id', lot.id);
  return {
    kind: 'error',
    form,
    key: undo.error ? 'alerts.transactionCreateFailedOrphan' : 'alerts.transactionCreateFailedRolledBack',
  };
}

export async function registerInbound(
  client: SupabaseClient,
  userId: string,
  typed: InboundForm,
  t: Translate,
  now: Date = new Date(),
): Promise<InboundResult> {
  const form = trimInboundForm(typed);
  const check = checkInboundForm(form, t);
  if (check.messages.length > 0 || check.quantityKg === null) return { kind: 'invalid', form, check };
  const row = buildLotRow(userId, form, check, form.lotNumber || generateLotNumber(now));

  let answer: { data: unknown; error: { code?: string; message: string } | null };
  try {
    answer = await client.rpc('add_green_bean_lot_with_inbound', { p_lot: row });
  } catch {
    return insertLotAndReceipt(client, form, row, check.quantityKg);
  }
  if (isMissingProcedure(answer.error)) return insertLotAndReceipt(client, form, row, check.quantityKg);
  if (answer.error) return { kind: 'error', form, key: 'alerts.addLotError' };
  const result = (answer.data ?? {}) as { success?: boolean; error?: string | null };
  if (result.success) return { kind: 'saved', form };
  if (form.coffeeId && String(result.error ?? '').includes(LOT_COFFEE_CONSTRAINT)) {
    return redirectToActiveLot(client, form, check.quantityKg);
  }
  return { kind: 'error', form, key: 'alerts.addLotError' };
}

export type StockChange = { ok: true; lot: GreenBeanLot } | { ok: false; refused: boolean };

// Every change of a lot's stock goes through the procedure: it applies the change to the stored figure and
// refuses to go below zero (no row back).
export async function changeLotStock(client: SupabaseClient, lotId: string, deltaKg: number): Promise<StockChange> {
  const { data, error } = await client.rpc('adjust_green_bean_lot_stock', {
    p_lot_id: lotId,
    p_delta_kg: deltaKg,
    p_min_zero: true,
  });
  if (error) return { ok: false, refused: false };
  const lot = firstRow<GreenBeanLot>(data);
  return lot ? { ok: true, lot } : { ok: false, refused: true };
}

export function ledgerEntry(
  lot: Pick<GreenBeanLot, 'id' | 'user_id' | 'lot_number' | 'bean_name'>,
  entry: { type: LotMoveType; quantityKg: number; balanceKg: number; date: string; reason: string | null; notes: string | null },
) {
  return {
    user_id: lot.user_id,
    lot_id: lot.id,
    lot_number: lot.lot_number,
    bean_name: lot.bean_name,
    transaction_type: entry.type,
    transaction_date: entry.date,
    quantity_kg: entry.quantityKg,
    balance_kg: entry.balanceKg,
    reason: entry.reason || null,
    notes: entry.notes || null,
  };
}

// `moved`: the stock changed although the ledger row failed, so the same move must not be offered again.
export type MoveResult = { ok: true; balanceKg: number } | { ok: false; key: string; moved: boolean };

// `figureKg` is the checked figure of the dialog: the quantity moved, or the stock after a correction.
export async function moveLotStock(
  client: SupabaseClient,
  lot: GreenBeanLot,
  move: { type: LotMoveType; figureKg: number; reason: string; notes: string },
  now: Date = new Date(),
): Promise<MoveResult> {
  const amount = round2(move.figureKg);
  const current = Number(lot.current_quantity_kg);
  const delta = move.type === 'out' ? -amount : move.type === 'in' ? amount : round2(amount - current);
  const change = await changeLotStock(client, lot.id, delta);
  if (!change.ok) return { ok: false, key: change.refused ? 'alerts.insufficientStock' : 'alerts.stockUpdateError', moved: false };
  const balanceKg = Number(change.lot.current_quantity_kg);
  const { error } = await client.from('green_bean_transactions').insert(
    ledgerEntry(lot, {
      type: move.type,
      quantityKg: move.type === 'adjustment' ? Math.abs(delta) : amount,
      balanceKg,
      date: localDate(now),
      reason: move.reason.trim(),
      notes: move.notes.trim(),
    }),
  );
  return error ? { ok: false, key: 'alerts.transactionError', moved: true } : { ok: true, balanceKg };
}

export interface LotEdit {
  beanName: string;
  stock: string;
  origin: string;
  variety: string;
  processingMethod: string;
  supplier: string;
  arrivalDate: string;
  unitPrice: string;
  storageLocation: string;
  status: LotStatus;
  notes: string;
}

export type EditResult = { ok: true } | { ok: false; key: string; reload: boolean };

// `figures` are the dialog's checked stock and price (checkLotEditFigures).
export async function editLot(
  client: SupabaseClient,
  lot: GreenBeanLot,
  edit: LotEdit,
  figures: LotEditFigures,
  adjustReason: string,
  now: Date = new Date(),
): Promise<EditResult> {
  const beanName = edit.beanName.trim();
  if (!beanName) return { ok: false, key: 'editModal.beanNameRequired', reload: false };
  const orNull = (text: string) => text.trim() || null;
  const { error } = await client
    .from('green_bean_lots')
    .update({
      bean_name: beanName,
      origin: orNull(edit.origin),
      variety: orNull(edit.variety),
      supplier: orNull(edit.supplier),
      storage_location: orNull(edit.storageLocation),
      notes: orNull(edit.notes),
      processing_method: edit.processingMethod || null,
      arrival_date: edit.arrivalDate || null,
      unit_price: figures.unitPrice,
      status: edit.status,
    })
    .eq('id', lot.id)
    .eq('user_id', lot.user_id);
  if (error) return { ok: false, key: 'editModal.saveError', reload: false };

  const change = round2(figures.stockKg - Number(lot.current_quantity_kg));
  if (change === 0) return { ok: true };
  const applied = await changeLotStock(client, lot.id, change);
  if (!applied.ok) return { ok: false, key: 'editModal.stockAdjustError', reload: true };
  const row = ledgerEntry(
    { ...lot, bean_name: beanName },
    { type: 'adjustment', quantityKg: Math.abs(change), balanceKg: Number(applied.lot.current_quantity_kg), date: localDate(now), reason: adjustReason, notes: null },
  );
  const written = await client.from('green_bean_transactions').insert(row);
  if (written.error) console.warn('[inventory] adjustment row not written:', written.error.message);
  return { ok: true };
}
