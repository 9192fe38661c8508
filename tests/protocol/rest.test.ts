// The PostgREST surface the page uses, driven by the real supabase-js client against crema-cloud and PostgreSQL.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;
let a: SupabaseClient;

const SEED = `
insert into proto_beans (id, user_id, name, origin) values
  (101, '${USER_A}', 'Kenya', 'Nyeri'), (102, '${USER_A}', 'Ethiopia', null), (103, '${USER_A}', 'Colombia', 'Huila'),
  (201, '${USER_B}', 'B bean', 'Elsewhere');
insert into proto_roasts (user_id, bean_id, title, note, weight, score, tags, data, roasted_on, client_uuid) values
  ('${USER_A}', 101, 'r1', 'bright, floral', 250.5, 88, '{light,kenya}', '{"bt":[1,2]}', '2025-01-01', 'c1'),
  ('${USER_A}', 101, 'r2', 'Bright', 240, 84, '{medium}', '{}', '2025-01-02', 'c2'),
  ('${USER_A}', 102, 'r3', null, 230, null, '{light}', '{}', '2025-01-03', 'c3'),
  ('${USER_A}', null, 'r4', 'dark', 220, 70, '{}', '{}', null, 'c4'),
  ('${USER_A}', 103, 'r5', 'sweet', 210, 91, '{light,sweet}', '{}', '2025-01-05', 'c5'),
  ('${USER_B}', 201, 'b1', 'theirs', 100, 50, '{}', '{}', '2025-02-01', 'c1');
`;

beforeAll(async () => {
  gw = await startGateway();
  gw.sql(SEED);
  a = gw.client(gw.userToken(USER_A));
});

afterAll(async () => {
  await gw?.stop();
});

const titles = (rows: { title: string }[] | null) => (rows ?? []).map((r) => r.title).sort();

describe('reading', () => {
  it('answers column lists, aliases and *', async () => {
    const { data, error } = await a.from('proto_roasts').select('title, grams:weight, score').eq('title', 'r1');
    expect(error).toBeNull();
    expect(data).toEqual([{ title: 'r1', grams: 250.5, score: 88 }]);
    const all = await a.from('proto_roasts').select('*').eq('title', 'r1').single();
    expect(all.data).toMatchObject({ title: 'r1', tags: ['light', 'kenya'], data: { bt: [1, 2] }, roasted_on: '2025-01-01' });
  });

  it('applies every filter operator', async () => {
    type Query = ReturnType<ReturnType<SupabaseClient['from']>['select']>;
    const cases: [string, (q: Query) => Query, string[]][] = [
      ['eq', (q) => q.eq('score', 84), ['r2']],
      ['neq', (q) => q.neq('title', 'r1'), ['r2', 'r3', 'r4', 'r5']],
      ['gt', (q) => q.gt('score', 84), ['r1', 'r5']],
      ['gte', (q) => q.gte('score', 84), ['r1', 'r2', 'r5']],
      ['lt', (q) => q.lt('weight', 230), ['r4', 'r5']],
      ['lte', (q) => q.lte('roasted_on', '2025-01-02'), ['r1', 'r2']],
      ['like', (q) => q.like('note', 'b%'), ['r1']],
      ['ilike', (q) => q.ilike('note', '%BRIGHT%'), ['r1', 'r2']],
      ['is null', (q) => q.is('score', null), ['r3']],
      ['not is null', (q) => q.not('note', 'is', null), ['r1', 'r2', 'r4', 'r5']],
      ['in', (q) => q.in('title', ['r1', 'r4', 'nope']), ['r1', 'r4']],
      ['in with commas', (q) => q.in('note', ['bright, floral', 'dark']), ['r1', 'r4']],
      ['cs', (q) => q.contains('tags', ['light']), ['r1', 'r3', 'r5']],
      ['not eq', (q) => q.not('score', 'eq', 88), ['r2', 'r4', 'r5']],
      ['or', (q) => q.or('score.gt.90,title.eq.r3'), ['r3', 'r5']],
      ['or with nested and', (q) => q.or('title.eq.r4,and(score.gte.84,tags.cs.{kenya})'), ['r1', 'r4']],
      ['filters and or together', (q) => q.gte('weight', 230).or('score.lt.85,score.is.null'), ['r2', 'r3']],
    ];
    for (const [name, apply, expected] of cases) {
      const { data, error } = await apply(a.from('proto_roasts').select('title'));
      expect(error, name).toBeNull();
      expect(titles(data as { title: string }[] | null), name).toEqual(expected);
    }
  });

  it('orders by several columns with nulls placement and pages with range', async () => {
    const ordered = await a.from('proto_roasts').select('title').order('score', { ascending: false, nullsFirst: true })
      .order('title');
    expect(ordered.data?.map((r) => r.title)).toEqual(['r3', 'r5', 'r1', 'r2', 'r4']);
    const last = await a.from('proto_roasts').select('title').order('score', { ascending: true, nullsFirst: false });
    expect(last.data?.map((r) => r.title)).toEqual(['r4', 'r2', 'r1', 'r5', 'r3']);
    const page = await a.from('proto_roasts').select('title').order('title').range(1, 2);
    expect(page.data?.map((r) => r.title)).toEqual(['r2', 'r3']);
    const limited = await a.from('proto_roasts').select('title').order('title', { ascending: false }).limit(2);
    expect(limited.data?.map((r) => r.title)).toEqual(['r5', 'r4']);
  });

  it('embeds over foreign keys in both directions', async () => {
    const toOne = await a.from('proto_roasts').select('title, proto_beans(name, origin)').in('title', ['r1', 'r4'])
      .order('title');
    expect(toOne.error).toBeNull();
    expect(toOne.data).toEqual([
      { title: 'r1', proto_beans: { name: 'Kenya', origin: 'Nyeri' } },
      { title: 'r4', proto_beans: null },
    ]);
    const toMany = await a.from('proto_beans').select('name, roasts:proto_roasts(title)').order('name');
    expect(toMany.error).toBeNull();
    expect(toMany.data?.map((b) => [b.name, titles(b.roasts)])).toEqual([
      ['Colombia', ['r5']],
      ['Ethiopia', ['r3']],
      ['Kenya', ['r1', 'r2']],
    ]);
    const inner = await a.from('proto_beans').select('name, proto_roasts!inner(title)').eq('name', 'Kenya');
    expect(inner.data).toHaveLength(1);
    const missing = await a.from('proto_roasts').select('title, proto_notes(body)');
    expect(missing.error?.code).toBe('PGRST200');
    expect(missing.status).toBe(400);
  });

  it('counts exactly, with and without rows, and answers HEAD', async () => {
    const counted = await a.from('proto_roasts').select('title', { count: 'exact' }).order('title').range(0, 1);
    expect(counted.count).toBe(5);
    expect(counted.data).toHaveLength(2);
    const head = await a.from('proto_roasts').select('*', { count: 'exact', head: true }).contains('tags', ['light']);
    expect(head.error).toBeNull();
    expect(head.count).toBe(3);
    expect(head.data).toBeNull();
    const none = await a.from('proto_roasts').select('*', { count: 'exact' }).eq('title', 'nope');
    expect(none.count).toBe(0);
    expect(none.data).toEqual([]);
    const raw = await fetch(`${gw.url}/rest/v1/proto_roasts?select=title&title=eq.nope`, {
      headers: { apikey: gw.anonKey, Authorization: `Bearer ${gw.userToken(USER_A)}`, Prefer: 'count=exact' },
    });
    expect(raw.headers.get('content-range')).toBe('*/0');
    const rawPage = await fetch(`${gw.url}/rest/v1/proto_roasts?select=title&order=title&offset=1&limit=2`, {
      headers: { apikey: gw.anonKey, Authorization: `Bearer ${gw.userToken(USER_A)}`, Prefer: 'count=exact' },
    });
    expect(rawPage.headers.get('content-range')).toBe('1-2/5');
  });

  it('answers single and maybeSingle reads', async () => {
    const one = await a.from('proto_roasts').select('title').eq('title', 'r2').single();
    expect(one.data).toEqual({ title: 'r2' });
    for (const query of [a.from('proto_roasts').select('title').eq('title', 'nope'), a.from('proto_roasts').select('title')]) {
      const { data, error, status } = await query.single();
      expect(data).toBeNull();
      expect(status).toBe(406);
      expect(error?.code).toBe('PGRST116');
    }
    expect((await a.from('proto_roasts').select('title').eq('title', 'nope').maybeSingle()).data).toBeNull();
    expect((await a.from('proto_roasts').select('title').eq('title', 'r5').maybeSingle()).data).toEqual({ title: 'r5' });
  });
});

describe('writing', () => {
  it('inserts an object or an array, with or without representation', async () => {
    const one = await a.from('proto_beans').insert({ name: 'Panama' }).select().single();
    expect(one.status).toBe(201);
    expect(one.data).toMatchObject({ name: 'Panama', user_id: USER_A, origin: null });
    const many = await a.from('proto_beans').insert([{ name: 'Brazil', origin: 'Cerrado' }, { name: 'Peru' }])
      .select('name, origin');
    expect(many.data).toEqual([{ name: 'Brazil', origin: 'Cerrado' }, { name: 'Peru', origin: null }]);
    const minimal = await a.from('proto_beans').insert({ name: 'Bolivia' });
    expect(minimal.status).toBe(201);
    expect(minimal.data).toBeNull();
    expect(minimal.error).toBeNull();
    expect(gw.sql(`select count(*) from proto_beans where name in ('Panama','Brazil','Peru','Bolivia')`)).toBe('4');
  });

  it('takes column defaults for missing keys only when asked', async () => {
    const rows = [{ title: 'd1', client_uuid: 'd-1', tags: ['x'] }, { title: 'd2', client_uuid: 'd-2' }];
    const nulls = await a.from('proto_roasts').insert(rows).select('title, tags');
    expect(nulls.error?.code).toBe('23502');
    const defaults = await a.from('proto_roasts').upsert(rows, { onConflict: 'user_id,client_uuid', defaultToNull: false })
      .select('title, tags');
    expect(defaults.error).toBeNull();
    expect(defaults.data).toEqual([{ title: 'd1', tags: ['x'] }, { title: 'd2', tags: [] }]);
  });

  it('upserts by merging or ignoring duplicates', async () => {
    const merged = await a.from('proto_roasts')
      .upsert([{ client_uuid: 'c2', title: 'r2', note: 'merged' }, { client_uuid: 'u-new', title: 'u1', note: 'new' }],
        { onConflict: 'user_id,client_uuid' })
      .select('title, note');
    expect(merged.error).toBeNull();
    expect(merged.data).toEqual([{ title: 'r2', note: 'merged' }, { title: 'u1', note: 'new' }]);
    const ignored = await a.from('proto_roasts')
      .upsert({ client_uuid: 'c3', title: 'r3', note: 'ignored' }, { onConflict: 'user_id,client_uuid', ignoreDuplicates: true })
      .select();
    expect(ignored.error).toBeNull();
    expect(ignored.data).toEqual([]);
    expect(gw.sql(`select coalesce(note, '<null>') from proto_roasts where client_uuid = 'c3'`)).toBe('<null>');
    const byKey = await a.from('proto_beans').upsert({ id: 103, name: 'Colombia', origin: 'Nariño' }).select('origin').single();
    expect(byKey.data).toEqual({ origin: 'Nariño' });
  });

  it('updates and deletes what the filters pick', async () => {
    const updated = await a.from('proto_roasts').update({ score: 60 }).in('title', ['r4', 'u1']).select('title, score');
    expect(updated.status).toBe(200);
    expect(updated.data?.map((r) => r.score)).toEqual([60, 60]);
    const quiet = await a.from('proto_roasts').update({ note: 'quiet' }).eq('title', 'r4');
    expect(quiet.status).toBe(204);
    expect(gw.sql(`select note from proto_roasts where title = 'r4'`)).toBe('quiet');
    const removed = await a.from('proto_roasts').delete().eq('title', 'u1').select('title');
    expect(removed.data).toEqual([{ title: 'u1' }]);
    expect(gw.sql(`select count(*) from proto_roasts where title = 'u1'`)).toBe('0');
  });

  it('rolls a write back when a single object was asked for and more rows were touched', async () => {
    const { error, status } = await a.from('proto_beans').insert([{ name: 'Twin' }, { name: 'Twin' }]).select().single();
    expect(status).toBe(406);
    expect(error?.code).toBe('PGRST116');
    expect(gw.sql(`select count(*) from proto_beans where name = 'Twin'`)).toBe('0');
  });
});

describe('calling functions', () => {
  it('calls with named arguments by POST and GET', async () => {
    expect((await a.rpc('proto_add', { x: 41 })).data).toBe(42);
    expect((await a.rpc('proto_add', { x: 1, y: 2 }, { get: true })).data).toBe(3);
    const anon = await gw.client().rpc('proto_add', { x: 1 });
    expect(anon.data).toBe(2);
    const beans = await a.rpc('proto_beans_named', { p_prefix: 'K' });
    expect(beans.data?.map((b: { name: string }) => b.name)).toEqual(['Kenya']);
    const added = await a.rpc('proto_add_bean', { p_name: 'ViaRpc', p_tags: ['a', 'b'] });
    expect(typeof added.data).toBe('number');
    expect(gw.sql(`select origin from proto_beans where id = ${added.data}`)).toBe('a,b');
    const voided = await a.rpc('proto_fail', { p_message: 'fine' }).then(() => null);
    expect(voided).toBeNull();
  });

  it('answers the errors of unknown functions, raised exceptions and writes through GET', async () => {
    const unknown = await a.rpc('proto_nope', { x: 1 });
    expect(unknown.status).toBe(404);
    expect(unknown.error?.code).toBe('PGRST202');
    const wrongArgs = await a.rpc('proto_add', { z: 1 });
    expect(wrongArgs.error?.code).toBe('PGRST202');
    const raised = await a.rpc('proto_fail', { p_message: '실패했습니다' });
    expect(raised.status).toBe(400);
    expect(raised.error).toMatchObject({ code: 'P0001', message: '실패했습니다' });
    const readOnly = await a.rpc('proto_add_bean', { p_name: 'ByGet' }, { get: true });
    expect(readOnly.error?.code).toBe('25006');
    expect(readOnly.status).toBe(405);
    expect(gw.sql(`select count(*) from proto_beans where name = 'ByGet'`)).toBe('0');
  });
});

describe('schema', () => {
  it('learns tables and functions made after start once told to reload', async () => {
    gw.sql(`create table public.proto_late (id int primary key, label text);
            grant select on public.proto_late to anon;
            insert into public.proto_late values (1, 'late');`);
    const before = await gw.client().from('proto_late').select('label');
    expect(before.error?.code).toBe('PGRST205');
    await gw.reloadSchema();
    const after = await gw.client().from('proto_late').select('label');
    expect(after.data).toEqual([{ label: 'late' }]);
  });
});

describe('database errors', () => {
  it('pass through with their SQLSTATE and PostgREST status', async () => {
    const cases: [string, () => PromiseLike<{ error: { code: string } | null; status: number }>, string, number][] = [
      ['unique', () => a.from('proto_roasts').insert({ title: 'x', client_uuid: 'c1' }), '23505', 409],
      ['foreign key', () => a.from('proto_roasts').insert({ title: 'x', bean_id: 999999 }), '23503', 409],
      ['not null', () => a.from('proto_roasts').insert({ note: 'no title' }), '23502', 400],
      ['check', () => a.from('proto_roasts').insert({ title: 'x', score: 1000 }), '23514', 400],
      ['bad uuid', () => a.from('proto_roasts').select().eq('id', 'not-a-uuid'), '22P02', 400],
      ['anon on an owned table', () => gw.client().from('proto_roasts').insert({ title: 'x' }), '42501', 401],
      ['user on a read-only table', () => a.from('proto_notes').insert({ body: 'x' }), '42501', 403],
      ['unknown table', () => a.from('proto_nope').select(), 'PGRST205', 404],
      ['unknown column', () => a.from('proto_roasts').select('nope'), '42703', 400],
    ];
    for (const [name, run, code, status] of cases) {
      const result = await run();
      expect(result.error?.code, name).toBe(code);
      expect(result.status, name).toBe(status);
    }
    const unique = await a.from('proto_roasts').insert({ title: 'x', client_uuid: 'c1' });
    expect(unique.error?.message).toContain('proto_roasts_user_client_key');
  });
});
