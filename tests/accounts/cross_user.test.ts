// Two users through the real client: A cannot point any of its rows at B's, cannot forge B's notifications and
// cannot write counters; B's data stays B's to delete, up to the account itself.
import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, inject, it } from 'vitest';

import { newClient, psql, raw, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

async function signedUp(tag: string, nickname: string) {
  const client = newClient(env);
  const { data, error } = await client.auth.signUp({
    email: uniqueEmail(tag), password: 'password-123', options: { data: { name: nickname, nickname } },
  });
  expect(error).toBeNull();
  return { client, id: data.user!.id, token: data.session!.access_token };
}

async function insertRow(client: SupabaseClient, table: string, row: object): Promise<string> {
  const { data, error } = await client.from(table).insert(row).select('id').single();
  expect(error, `${table}: ${error?.message}`).toBeNull();
  return data!.id as string;
}

// One row of every kind that other rows point at.
async function ownRows(client: SupabaseClient, userId: string, tag: string) {
  const rows: Record<string, string> = {};
  const mine = { user_id: userId };
  rows.coffees = await insertRow(client, 'coffees', { ...mine, name: `coffee ${tag}` });
  rows.beans = await insertRow(client, 'beans', { ...mine, name: `bean ${tag}` });
  rows.green_bean_lots = await insertRow(client, 'green_bean_lots',
    { ...mine, lot_number: `LOT-${tag}`, bean_name: 'lot', initial_quantity_kg: 5, current_quantity_kg: 5 });
  rows.products = await insertRow(client, 'products', { ...mine, product_code: `P-${tag}`, name: 'pack' });
  rows.customers = await insertRow(client, 'customers', { ...mine, business_name: 'cafe' });
  rows.roasting_plans = await insertRow(client, 'roasting_plans', { ...mine, name: 'plan' });
  rows.roasting_logs = await insertRow(client, 'roasting_logs', { ...mine, log_name: `roast ${tag}` });
  return rows;
}

// Every key from one owned row to another: the table, the key, the table it points at, and what else a row needs.
const keyCases: [table: string, key: string, target: string, base: Record<string, unknown>][] = [
  ['coffees', 'green_bean_lot_id', 'green_bean_lots', { name: 'x' }],
  ['green_bean_lots', 'coffee_id', 'coffees', { lot_number: 'L', bean_name: 'x', initial_quantity_kg: 1, current_quantity_kg: 1 }],
  ['green_bean_lots', 'bean_id', 'beans', { lot_number: 'L', bean_name: 'x', initial_quantity_kg: 1, current_quantity_kg: 1 }],
  ['green_bean_transactions', 'lot_id', 'green_bean_lots', { transaction_type: 'in', quantity_kg: 1, balance_kg: 1 }],
  ['stock_transactions', 'coffee_id', 'coffees', {}],
  ['products', 'parent_id', 'products', { name: 'x' }],
  ['products', 'bean_id', 'coffees', { name: 'x' }],
  ['orders', 'customer_id', 'customers', { product_name: 'x', quantity: 1 }],
  ['orders', 'product_id', 'products', { product_name: 'x', quantity: 1 }],
  ['production_entries', 'product_id', 'products', { batch_code: 'B', units_produced: 1, weight_per_unit_g: 1, total_weight_kg: 1 }],
  ['delivery_entries', 'customer_id', 'customers', { delivery_number: 'D' }],
  ['roasting_logs', 'bean_id', 'beans', {}],
  ['roasting_logs', 'coffee_id', 'coffees', {}],
  ['roasting_logs', 'green_bean_lot_id', 'green_bean_lots', {}],
  ['roasting_plan_items', 'plan_id', 'roasting_plans', { source_type: 'coffee' }],
  ['roasting_plan_items', 'coffee_id', 'coffees', { source_type: 'coffee' }],
  ['roasting_plan_items', 'green_bean_lot_id', 'green_bean_lots', { source_type: 'lot' }],
  ['roasting_plan_items', 'product_id', 'products', { source_type: 'product' }],
  ['roasting_plan_items', 'roast_log_id', 'roasting_logs', { source_type: 'coffee' }],
  ['cupping_sessions', 'roasting_log_id', 'roasting_logs', {}],
  ['cupping_sessions', 'bean_id', 'beans', {}],
  ['cupping_sessions', 'green_bean_lot_id', 'green_bean_lots', {}],
  // Private, so that B's view of the table stays B's own rows (a share is public unless it says otherwise).
  ['shared_profiles', 'roasting_log_id', 'roasting_logs', { title: 't', is_public: false }],
];

// What B holds, as B reads it: rows of every table above.
async function snapshot(client: SupabaseClient): Promise<string> {
  const tables = [...new Set(keyCases.flatMap(([table, , target]) => [table, target]))].sort();
  const parts = await Promise.all(tables.map(async (table) => {
    const { data, error } = await client.from(table).select('*').order('id');
    expect(error).toBeNull();
    return `${table}: ${JSON.stringify(data)}`;
  }));
  return parts.join('\n');
}

describe('references between two users', () => {
  it('refuses every row of A that names a row of B, on insert and on update, and B still deletes everything', async () => {
    const a = await signedUp('refs-a', 'A');
    const b = await signedUp('refs-b', 'B');
    const theirs = await ownRows(b.client, b.id, 'b');
    const mine = await ownRows(a.client, a.id, 'a');
    const before = await snapshot(b.client);

    const accepted: string[] = [];
    for (const [table, key, target, base] of keyCases) {
      const row = {
        ...base, user_id: a.id,
        ...(table === 'products' ? { product_code: `P-${key}` } : {}),
        ...(table === 'green_bean_transactions' ? { lot_id: mine.green_bean_lots } : {}),
        ...(table === 'roasting_plan_items' ? { plan_id: mine.roasting_plans } : {}),
      };
      const own = await insertRow(a.client, table, row);
      const inserted = await a.client.from(table).insert({ ...row, [key]: theirs[target] });
      if (inserted.error?.code !== '42501') accepted.push(`${table}.${key} insert: ${inserted.error?.code ?? 'stored'}`);
      const updated = await a.client.from(table).update({ [key]: theirs[target] }).eq('id', own);
      if (updated.error?.code !== '42501') accepted.push(`${table}.${key} update: ${updated.error?.code ?? 'stored'}`);
    }
    expect(accepted).toEqual([]);
    expect(await snapshot(b.client)).toBe(before);

    // The lot, the bean data, then the account.
    for (const table of ['green_bean_transactions', 'green_bean_lots', 'stock_transactions', 'beans', 'coffees']) {
      const { error } = await b.client.from(table).delete().eq('user_id', b.id);
      expect(error, table).toBeNull();
    }
    const deleted = await raw(env, { method: 'DELETE', path: '/api/account/delete',
      headers: { authorization: `Bearer ${b.token}` } });
    expect(deleted.status).toBe(200);
    expect(psql(env, `select count(*) from auth.users where id = '${b.id}'`)).toBe('0');
  });
});

describe('notifications for somebody else', () => {
  it('refuses a forged one and delivers a real follow with the follower\'s own name', async () => {
    const fan = await signedUp('notify-fan', '진짜이름');
    const owner = await signedUp('notify-owner', 'Owner');

    const forged = await fan.client.rpc('create_notification', {
      p_user_id: owner.id, p_type: 'follow', p_title: '공지', p_message: '비밀번호를 확인하세요',
      p_actor_id: fan.id, p_actor_name: '관리자', p_actor_avatar: 'https://evil.example/a.png',
    });
    expect(forged.error?.code).toBe('42501');

    expect((await fan.client.from('user_follows').insert({ follower_id: fan.id, following_id: owner.id })).error)
      .toBeNull();
    const real = await fan.client.rpc('create_notification', {
      p_user_id: owner.id, p_type: 'follow', p_title: '공지', p_message: '비밀번호를 확인하세요',
      p_actor_id: fan.id, p_actor_name: '관리자', p_actor_avatar: 'https://evil.example/a.png',
    });
    expect(real.error).toBeNull();

    const { data, error } = await owner.client.from('notifications').select('type, title, message, actor_id, actor_name, actor_avatar');
    expect(error).toBeNull();
    expect(data).toEqual([{ type: 'follow', title: '새로운 팔로워', message: '진짜이름님이 회원님을 팔로우하기 시작했습니다',
      actor_id: fan.id, actor_name: '진짜이름', actor_avatar: null }]);
  });
});

describe('counters', () => {
  it('refuses the owner\'s writes and counts views, downloads and likes one step at a time', async () => {
    const owner = await signedUp('count-owner', 'Owner');
    const fan = await signedUp('count-fan', 'Fan');
    const share = await insertRow(owner.client, 'shared_profiles', { user_id: owner.id, title: 'Kenya', is_public: true });

    for (const column of ['like_count', 'view_count', 'download_count']) {
      const { error } = await owner.client.from('shared_profiles').update({ [column]: 1000 }).eq('id', share);
      expect(error?.code, column).toBe('42501');
    }
    expect((await fan.client.rpc('increment_shared_profile_view', { p_id: share })).data).toBe(1);
    expect((await fan.client.rpc('increment_shared_profile_download', { p_id: share })).data).toBe(1);
    expect((await fan.client.from('profile_likes').insert({ profile_id: share, user_id: fan.id })).error).toBeNull();
    const { data } = await owner.client.from('shared_profiles').select('like_count, view_count, download_count')
      .eq('id', share).single();
    expect(data).toEqual({ like_count: 1, view_count: 1, download_count: 1 });
  });
});
