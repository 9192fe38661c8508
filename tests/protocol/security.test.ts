// What one user must never reach of another's rows, what hostile input must never do, and which credentials are
// refused. Every case checks afterwards that the stored rows did not change.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Gateway, signToken, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;
let userB: SupabaseClient;
const ROAST_A = '11111111-1111-4111-8111-111111111111';

beforeAll(async () => {
  gw = await startGateway({ extraArgs: ['--max-body-bytes', String(1024 * 1024)] });
  gw.sql(`
    insert into proto_beans (id, user_id, name) values (301, '${USER_A}', 'A bean'), (302, '${USER_B}', 'B bean');
    insert into proto_roasts (id, user_id, bean_id, title, note, client_uuid) values
      ('${ROAST_A}', '${USER_A}', 301, 'a-secret', 'private', 'same-key'),
      (gen_random_uuid(), '${USER_B}', 302, 'b-own', null, 'b-key');
  `);
  userB = gw.client(gw.userToken(USER_B));
});

afterAll(async () => {
  await gw?.stop();
});

// A fingerprint of everything stored in the fixture tables.
const snapshot = () =>
  gw.sql(`select md5(coalesce((select string_agg(t::text, ',' order by t::text) from proto_roasts t), '') ||
                     coalesce((select string_agg(t::text, ',' order by t::text) from proto_beans t), ''))`);

describe('row ownership', () => {
  it('hides another user\'s rows from every read path', async () => {
    const before = snapshot();
    const direct = await userB.from('proto_roasts').select('title').eq('id', ROAST_A);
    expect(direct.data).toEqual([]);
    const counted = await userB.from('proto_roasts').select('*', { count: 'exact', head: true }).eq('user_id', USER_A);
    expect(counted.count).toBe(0);
    const embeddedDown = await userB.from('proto_beans').select('name, proto_roasts(title)');
    expect(embeddedDown.data).toEqual([{ name: 'B bean', proto_roasts: [{ title: 'b-own' }] }]);
    const embeddedUp = await userB.from('proto_roasts').select('title, proto_beans(name)');
    expect(embeddedUp.data).toEqual([{ title: 'b-own', proto_beans: { name: 'B bean' } }]);
    const viaFunction = await userB.rpc('proto_beans_named', { p_prefix: 'A' });
    expect(viaFunction.data).toEqual([]);
    const single = await userB.from('proto_roasts').select().eq('id', ROAST_A).single();
    expect(single.error?.code).toBe('PGRST116');
    const anon = await gw.client().from('proto_roasts').select();
    expect(anon.error?.code).toBe('42501');
    expect(snapshot()).toBe(before);
  });

  it('lets no write reach another user\'s rows', async () => {
    const before = snapshot();
    const updated = await userB.from('proto_roasts').update({ note: 'hijacked' }).eq('id', ROAST_A).select();
    expect(updated.data).toEqual([]);
    const deleted = await userB.from('proto_roasts').delete().eq('id', ROAST_A).select();
    expect(deleted.data).toEqual([]);
    const merged = await userB.from('proto_roasts').upsert({ id: ROAST_A, title: 'hijacked' }).select();
    expect(merged.error?.code).toBe('42501');
    expect(merged.status).toBe(403);
    const ignored = await userB.from('proto_roasts').upsert({ id: ROAST_A, title: 'hijacked' }, { ignoreDuplicates: true })
      .select();
    expect(ignored.data).toEqual([]);
    const planted = await userB.from('proto_roasts').insert({ title: 'planted', user_id: USER_A });
    expect(planted.error?.code).toBe('42501');
    const reassigned = await userB.from('proto_roasts').update({ user_id: USER_A }).eq('title', 'b-own');
    expect(reassigned.error?.code).toBe('42501');
    expect(snapshot()).toBe(before);
  });

  it('embeds nothing of another user\'s rows even when a key points at them', async () => {
    // Foreign keys are checked past row policies, so B can point a roast at A's bean; the embed still hides it.
    const pointed = await userB.from('proto_roasts').update({ bean_id: 301 }).eq('title', 'b-own')
      .select('title, proto_beans(name)');
    expect(pointed.data).toEqual([{ title: 'b-own', proto_beans: null }]);
    gw.sql(`update proto_roasts set bean_id = 302 where title = 'b-own'`);
  });
});

describe('hostile input', () => {
  const headers = () => ({ apikey: gw.anonKey, Authorization: `Bearer ${gw.userToken(USER_A)}` });
  const get = (query: string) => fetch(`${gw.url}/rest/v1/${query}`, { headers: headers() });

  it('refuses injection through names with a PostgREST error and changes nothing', async () => {
    const before = snapshot();
    const attempts = [
      'proto_roasts?select=title,note)from%20proto_roasts;drop%20table%20proto_beans;--',
      'proto_roasts?select=title%22%20from%20proto_roasts;--',
      'proto_roasts?select=title::text',
      'proto_roasts?order=title;drop%20table%20proto_beans',
      'proto_roasts?order=title.desc,(select%201)',
      'proto_roasts?title);drop%20table%20proto_beans;--=eq.1',
      'proto_roasts?or=(title.eq.1);drop%20table%20proto_beans;--',
      'proto_roasts?or=(title.eq.x,1=1)',
      'proto_roasts?title=sql.1=1',
      'proto_roasts?limit=1;drop%20table%20proto_beans',
      'proto_roasts?id=eq.1%27%20or%20%271%27=%271',
      'proto_beans?id=in.(1,2);drop%20table%20proto_beans',
    ];
    for (const attempt of attempts) {
      const response = await get(attempt);
      expect(response.status, attempt).toBe(400);
      const body = await response.json();
      expect(Object.keys(body).sort(), attempt).toEqual(['code', 'details', 'hint', 'message']);
    }
    const missingTable = await get('proto_roasts;drop%20table%20proto_beans');
    expect(missingTable.status).toBe(404);
    expect((await missingTable.json()).code).toBe('PGRST205');
    expect(snapshot()).toBe(before);
  });

  it('treats a hostile value as data', async () => {
    const before = snapshot();
    for (const value of ["'; drop table proto_beans; --", '\\x27) or (1=1', '%', '$1']) {
      const { data, error } = await gw.client(gw.userToken(USER_A)).from('proto_roasts').select('title').eq('note', value);
      expect(error, value).toBeNull();
      expect(data, value).toEqual([]);
    }
    const { data } = await gw.client(gw.userToken(USER_A)).from('proto_roasts')
      .insert({ title: "x'); delete from proto_roasts; --" }).select('title').single();
    expect(data?.title).toBe("x'); delete from proto_roasts; --");
    gw.sql(`delete from proto_roasts where title like 'x''%'`);
    expect(snapshot()).toBe(before);
  });

  it('refuses malformed and oversized bodies', async () => {
    const before = snapshot();
    const post = (body: string) => fetch(`${gw.url}/rest/v1/proto_beans`, {
      method: 'POST',
      headers: { ...headers(), 'Content-Type': 'application/json' },
      body,
    });
    for (const body of ['{"name":', '[{"name":"x"},', 'null', '"text"', '[1,2]']) {
      const response = await post(body);
      expect(response.status, body).toBe(400);
      expect((await response.json()).code, body).toBe('PGRST102');
    }
    const huge = await post(JSON.stringify({ name: 'x'.repeat(2 * 1024 * 1024) }));
    expect(huge.status).toBe(413);
    expect((await huge.json()).code).toBe('CREMA413');
    const after = await get('proto_beans?select=id&limit=1');
    expect(after.status).toBe(200);
    expect(snapshot()).toBe(before);
  });
});

describe('credentials', () => {
  it('refuses forged, expired and misdirected tokens', async () => {
    const before = snapshot();
    const now = Math.floor(Date.now() / 1000);
    const claims = { sub: USER_A, role: 'authenticated', aud: 'authenticated', exp: now + 600 };
    const good = gw.userToken(USER_A);
    const [header, payload] = good.split('.');
    const forged: [string, string][] = [
      ['alg none', `${signToken(claims, 'x', { alg: 'none', typ: 'JWT' }).split('.').slice(0, 2).join('.')}.`],
      ['wrong key', signToken(claims, 'not-the-secret-not-the-secret-123')],
      ['expired', signToken({ ...claims, exp: now - 10 }, gw.secret)],
      ['wrong audience', signToken({ ...claims, aud: 'someone-else' }, gw.secret)],
      ['unsigned', `${header}.${payload}.`],
      ['malformed', 'not-a-token'],
      ['service role with wrong key', signToken({ role: 'service_role', exp: now + 600 }, 'not-the-secret-not-the-secret-123')],
      ['database superuser role', signToken({ ...claims, role: 'postgres' }, gw.secret)],
    ];
    for (const [name, token] of forged) {
      const client = gw.client(token);
      const read = await client.from('proto_roasts').select('title');
      expect(read.status, name).toBe(401);
      expect(read.data, name).toBeNull();
      expect(['PGRST301', 'PGRST303'], name).toContain(read.error?.code);
      const write = await client.from('proto_beans').insert({ name: 'forged', user_id: USER_A });
      expect(write.status, name).toBe(401);
    }
    const noKey = await fetch(`${gw.url}/rest/v1/proto_notes`);
    expect(noKey.status).toBe(401);
    const userAsKey = await fetch(`${gw.url}/rest/v1/proto_notes`, { headers: { apikey: good } });
    expect(userAsKey.status).toBe(401);
    expect(snapshot()).toBe(before);
    // Request lines are written in batches at least every 250 ms.
    await new Promise((done) => setTimeout(done, 600));
    expect(gw.log()).toContain('GET /rest/v1/proto_roasts 401');
    expect(gw.log()).not.toContain(good);
    expect(gw.log()).not.toContain(gw.anonKey);
    expect(gw.log()).not.toContain(gw.secret);
  });
});
