// Stock of coffees and blends: the dashboard's receive / issue / count correction through the stock procedures,
// each followed by its movement row, and the optimistic stock movement of a roast for a cloud without the save
// procedure.
import type { SupabaseClient } from '@supabase/supabase-js';
import { firstRow } from './lot-records';
import { typedNumberOrNull } from '../frame/typed-number';
import { round2 } from './quantities';

export type StockMode = 'add' | 'subtract' | 'set';
export type StockItemType = 'coffee-green' | 'coffee-roasted' | 'blend';

export interface StockItem {
  type: StockItemType;
  id: string;
  userId: string;
  // The name shown in the movement row: "{name} (생두)", "{name} (원두)" or the blend's name.
  itemName: string;
  currentKg: number;
}

export type StockChangeResult =
  | { ok: true; newKg: number; warning?: string }
  | { ok: false; message: string };

const failure = (prefix: string, error: { message: string; code?: string }) => `${prefix}: ${error.message} [${error.code ?? ''}]`;

function procedureCall(item: StockItem, mode: StockMode, amount: number) {
  const change = mode === 'set' ? { p_delta: null, p_absolute: amount } : { p_delta: mode === 'add' ? amount : -amount, p_absolute: null };
  if (item.type === 'blend') return { name: 'adjust_blend_stock', args: { p_blend_id: item.id, ...change } };
  const field = item.type === 'coffee-green' ? 'green_stock' : 'roasted_stock';
  return { name: 'adjust_coffee_stock', args: { p_coffee_id: item.id, p_field: field, ...change } };
}

export async function changeItemStock(
  client: SupabaseClient,
  item: StockItem,
  mode: StockMode,
  amountText: string,
  note: string,
): Promise<StockChangeResult> {
  const typed = typedNumberOrNull(amountText);
  if (typed === null || typed < 0) return { ok: false, message: '올바른 수량을 입력해주세요.' };
  const amount = round2(typed);
  const call = procedureCall(item, mode, amount);
  const { data, error } = await client.rpc(call.name, call.args);
  if (error) return { ok: false, message: failure('커피 수정 실패', error) };
  const row = firstRow<Record<string, unknown>>(data);
  if (!row) return { ok: false, message: failure('커피 수정 실패', { message: 'no row', code: 'PGRST116' }) };
  const field = item.type === 'blend' ? 'stock' : item.type === 'coffee-green' ? 'green_stock' : 'roasted_stock';
  const newKg = Number(row[field]);
  const written = await client.from('stock_transactions').insert({
    user_id: item.userId,
    item_type: item.type,
    item_id: item.id,
    item_name: item.itemName,
    change_type: mode,
    amount: mode === 'set' ? amount : round2(Math.abs(newKg - item.currentKg)),
    previous_stock: item.currentKg,
    new_stock: newKg,
    notes: note.trim() || null,
  });
  if (written.error) return { ok: true, newKg, warning: failure('재고 기록 저장 실패', written.error) };
  return { ok: true, newKg };
}

export interface RoastMovement {
  userId: string;
  coffeeId: string;
  usedKg: number;
  madeKg: number;
  // "로스팅 사용: {name}" and "로스팅 생산: {name}" in the page's language.
  useNote: string;
  produceNote: string;
}

export type RoastMovementResult = { ok: true; ledgerGap: boolean } | { ok: false; message: string };

type Attempt = { ok: true } | { ok: false; retryable: boolean; message: string };

async function attemptRoastMovement(client: SupabaseClient, move: RoastMovement): Promise<Attempt> {
  const read = await client.from('coffees').select('green_stock, roasted_stock').eq('id', move.coffeeId).single();
  if (read.error || !read.data) return { ok: false, retryable: false, message: read.error?.message ?? 'coffee not found' };
  const green = Number(read.data.green_stock);
  const roasted = Number(read.data.roasted_stock);
  const updated = await client
    .from('coffees')
    .update({ green_stock: round2(Math.max(0, green - move.usedKg)), roasted_stock: round2(roasted + move.madeKg) })
    .eq('id', move.coffeeId)
    .eq('green_stock', green)
    .eq('roasted_stock', roasted)
    .select()
    .single();
  if (updated.error?.code === 'PGRST116') return { ok: false, retryable: true, message: 'transaction.stockChangedConcurrent' };
  if (updated.error) return { ok: false, retryable: false, message: updated.error.message };
  if (!updated.data) return { ok: false, retryable: true, message: 'transaction.stockUpdateFailedConcurrent' };
  return { ok: true };
}

export const ROAST_MOVEMENT_ATTEMPTS = 3;

// Up to three attempts on fresh figures; a retryable failure waits min(100 × 2^n + 50 × random, 1000) ms.
export async function moveRoastStock(
  client: SupabaseClient,
  move: RoastMovement,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((done) => setTimeout(done, ms)),
  random: () => number = Math.random,
): Promise<RoastMovementResult> {
  let last = '';
  for (let attempt = 1; attempt <= ROAST_MOVEMENT_ATTEMPTS; attempt += 1) {
    let result: Attempt;
    try {
      result = await attemptRoastMovement(client, move);
    } catch (error) {
      last = (error as Error).message;
      continue;
    }
    if (result.ok) {
      const rows = await client.from('stock_transactions').insert([
        { user_id: move.userId, coffee_id: move.coffeeId, transaction_type: 'use', stock_type: 'green', quantity: -move.usedKg, notes: move.useNote },
        { user_id: move.userId, coffee_id: move.coffeeId, transaction_type: 'roast', stock_type: 'roasted', quantity: move.madeKg, notes: move.produceNote },
      ]);
      return { ok: true, ledgerGap: Boolean(rows.error) };
    }
    last = result.message;
    if (!result.retryable) break;
    if (attempt < ROAST_MOVEMENT_ATTEMPTS) await wait(Math.min(100 * 2 ** attempt + 50 * random(), 1000));
  }
  return { ok: false, message: last };
}
