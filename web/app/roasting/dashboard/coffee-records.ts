// Coffees and blends as the green-beans tab writes them: a new coffee's opening stock is recorded as a movement of
// the figure the service stored, and deletes are filtered on the owner.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { BlendComponent, BlendType } from '../../../inventory/blend-rules';

export interface CoffeeFields {
  name: string;
  country: string;
  variety: string;
  process: string;
  greenKg: number;
  roastedKg: number;
}

export interface CoffeeRow {
  id: string;
  name: string;
  country: string | null;
  variety: string | null;
  process: string | null;
  green_stock: number;
  roasted_stock: number;
}

export interface BlendRow {
  id: string;
  name: string;
  blend_type: BlendType;
  components: BlendComponent[];
  stock: number;
}

export const NEW_COFFEE_NOTE = '신규 등록';

type Written<T> = { ok: true; row: T; warning?: string } | { ok: false; message: string };
const failure = (prefix: string, error: { message: string; code?: string }) => `${prefix}: ${error.message} [${error.code ?? ''}]`;
const blankToNull = (value: string) => value.trim() || null;

export function coffeeFromRow(row: Record<string, unknown>): CoffeeRow {
  return {
    id: String(row.id),
    name: String(row.name ?? ''),
    country: (row.country as string | null) ?? null,
    variety: (row.variety as string | null) ?? null,
    process: (row.process as string | null) ?? null,
    green_stock: Number(row.green_stock) || 0,
    roasted_stock: Number(row.roasted_stock) || 0,
  };
}

export function blendFromRow(row: Record<string, unknown>): BlendRow {
  return {
    id: String(row.id),
    name: String(row.name ?? ''),
    blend_type: row.blend_type === 'post' ? 'post' : 'pre',
    components: Array.isArray(row.components) ? (row.components as BlendComponent[]) : [],
    stock: Number(row.stock) || 0,
  };
}

export async function createCoffee(client: SupabaseClient, userId: string, fields: CoffeeFields): Promise<Written<CoffeeRow>> {
  const { data, error } = await client
    .from('coffees')
    .insert({
      user_id: userId,
      name: fields.name.trim(),
      country: blankToNull(fields.country),
      variety: blankToNull(fields.variety),
      process: blankToNull(fields.process),
      green_stock: fields.greenKg,
      roasted_stock: fields.roastedKg,
    })
    .select()
    .single();
  if (error || !data) return { ok: false, message: failure('커피 추가 실패', error ?? { message: 'no row', code: 'PGRST116' }) };
  const row = coffeeFromRow(data as Record<string, unknown>);
  const opening = [
    { type: 'coffee-green', kg: row.green_stock, label: '생두' },
    { type: 'coffee-roasted', kg: row.roasted_stock, label: '원두' },
  ].filter((stock) => stock.kg > 0);
  if (opening.length === 0) return { ok: true, row };
  const written = await client.from('stock_transactions').insert(
    opening.map((stock) => ({
      user_id: userId,
      item_type: stock.type,
      item_id: row.id,
      item_name: `${row.name} (${stock.label})`,
      change_type: 'add',
      amount: stock.kg,
      previous_stock: 0,
      new_stock: stock.kg,
      notes: NEW_COFFEE_NOTE,
    })),
  );
  if (written.error) return { ok: true, row, warning: failure('재고 기록 저장 실패', written.error) };
  return { ok: true, row };
}

// Stock is left out of an edit: it moves only through the stock procedures, so a stale dialog cannot overwrite it.
export async function updateCoffee(client: SupabaseClient, userId: string, id: string, fields: CoffeeFields): Promise<Written<CoffeeRow>> {
  const { data, error } = await client
    .from('coffees')
    .update({ name: fields.name.trim(), country: blankToNull(fields.country), variety: blankToNull(fields.variety), process: blankToNull(fields.process) })
    .eq('id', id)
    .eq('user_id', userId)
    .select()
    .single();
  if (error || !data) return { ok: false, message: failure('커피 수정 실패', error ?? { message: 'no row', code: 'PGRST116' }) };
  return { ok: true, row: coffeeFromRow(data as Record<string, unknown>) };
}

export async function saveBlend(
  client: SupabaseClient,
  userId: string,
  id: string | null,
  fields: { name: string; type: BlendType; components: BlendComponent[] },
): Promise<Written<BlendRow>> {
  const values = { name: fields.name.trim(), blend_type: fields.type, components: fields.components };
  const query = id
    ? client.from('blends').update(values).eq('id', id).eq('user_id', userId)
    : client.from('blends').insert({ ...values, user_id: userId });
  const { data, error } = await query.select().single();
  if (error || !data) return { ok: false, message: failure('블렌드 저장 실패', error ?? { message: 'no row', code: 'PGRST116' }) };
  return { ok: true, row: blendFromRow(data as Record<string, unknown>) };
}

export async function deleteOwned(client: SupabaseClient, userId: string, table: 'coffees' | 'blends', id: string): Promise<string | null> {
  const { error } = await client.from(table).delete().eq('id', id).eq('user_id', userId);
  return error ? error.message : null;
}

// Blends are optional on older clouds: a missing table or no rows is not an error worth showing.
export const SILENT_BLEND_ERRORS = new Set(['PGRST205', 'PGRST116']);
