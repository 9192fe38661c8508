// /api: cookie authentication with its Origin check, consent, team invitations, and the order endpoints.
import { createHash, randomUUID } from 'node:crypto';

import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { newClient, psql, raw, startServer, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

async function account(tag: string) {
  const email = uniqueEmail(tag);
  const { data, error } = await newClient(env).auth.signUp({ email, password: 'password-123',
    options: { data: { name: `${tag} 님` } } });
  expect(error).toBeNull();
  return { email, id: data.user!.id, token: data.session!.access_token };
}

const bearer = (token: string) => ({ authorization: `Bearer ${token}` });
const cookie = (token: string, origin?: string) =>
  ({ cookie: `theme=dark; crema-log-session=${token}`, ...(origin ? { origin } : {}) });

function team(owner: string, name: string): string {
  return psql(env, `with t as (insert into public.teams (name, created_by) values ('${name}', '${owner}') returning id)
    insert into public.team_members (team_id, user_id, role) select id, '${owner}', 'owner' from t returning team_id`);
}

describe('cookie sessions and their Origin', () => {
  it('refuses cookie-borne writes from a foreign or missing Origin and changes nothing', async () => {
    const owner = await account('csrf');
    const teamId = team(owner.id, 'csrf team');
    const invite = { teamId, email: uniqueEmail('invitee') };
    const refusals = [
      { method: 'POST', path: '/api/team/invite', headers: cookie(owner.token, 'https://evil.example'), body: invite },
      { method: 'POST', path: '/api/team/invite', headers: cookie(owner.token), body: invite },
      { method: 'DELETE', path: '/api/account/delete', headers: cookie(owner.token, 'https://evil.example') },
      { method: 'DELETE', path: '/api/account/delete', headers: cookie(owner.token, 'null') },
    ];
    for (const r of refusals) {
      const answer = await raw(env, r);
      expect(answer.status, `${r.method} ${r.path} ${r.headers.origin}`).toBe(403);
      expect(answer.json().error).toBeTruthy();
    }
    expect(psql(env, `select count(*) from public.team_invites where team_id = '${teamId}'`)).toBe('0');
    expect(psql(env, `select count(*) from auth.users where id = '${owner.id}'`)).toBe('1');

    // The page's own origin may; so may a bearer token from anywhere (no other site holds it).
    const own = await raw(env, { method: 'POST', path: '/api/team/invite', headers: cookie(owner.token, env.webUrl),
      body: invite });
    expect(own.status).toBe(200);
    const viaBearer = await raw(env, { method: 'POST', path: '/api/team/invite',
      headers: { ...bearer(owner.token), origin: 'https://evil.example' }, body: { teamId, email: uniqueEmail('b') } });
    expect(viaBearer.status).toBe(200);
  });

  it('refuses a forged or ended session', async () => {
    const user = await account('forged');
    const forged = user.token.slice(0, -4) + 'AAAA';
    expect((await raw(env, { method: 'DELETE', path: '/api/account/delete', headers: bearer(forged) })).status).toBe(401);
    const client = newClient(env);
    const { data } = await client.auth.signInWithPassword({ email: user.email, password: 'password-123' });
    await client.auth.signOut({ scope: 'local' });
    const ended = await raw(env, { method: 'DELETE', path: '/api/account/delete',
      headers: bearer(data.session!.access_token) });
    expect(ended.status).toBe(401);
    expect(psql(env, `select count(*) from auth.users where id = '${user.id}'`)).toBe('1');
  });
});

describe('consent', () => {
  it('stores reports, answers 204 whatever happens, and never stores a cross-site cookie report', async () => {
    const user = await account('consent');
    const count = () => Number(psql(env, `select count(*) from auth.consent_records`));
    const mine = () => psql(env, `select choice || ',' || locale || ',' || mobile from auth.consent_records
      where user_id = '${user.id}' order by id`);
    const start = count();
    const cases = [
      { headers: {}, body: { choice: 'shown', locale: 'en', mobile: true }, stored: 1 },
      { headers: cookie(user.token, env.webUrl), body: { choice: 'accepted', locale: 'ko', mobile: false }, stored: 1 },
      { headers: cookie(user.token, 'https://evil.example'), body: { choice: 'declined', locale: 'ko' }, stored: 0 },
      { headers: { 'content-type': 'text/plain;charset=UTF-8' }, body: '{"choice":"declined","locale":"xx"}', stored: 1 },
      { headers: {}, body: { choice: 'maybe' }, stored: 0 },
      { headers: {}, body: 'not json', stored: 0 },
    ];
    let expected = start;
    for (const c of cases) {
      const answer = await raw(env, { method: 'POST', path: '/api/consent', headers: c.headers, body: c.body });
      expect(answer.status).toBe(204);
      expected += c.stored;
      expect(count(), JSON.stringify(c.body)).toBe(expected);
    }
    expect(mine()).toBe('accepted,ko,false');
  });
});

describe('team invitations', () => {
  const digest = (token: string) => createHash('sha256').update(token).digest('hex');

  it('lets the owner make a link whose token is stored hashed, previewed by anyone, accepted by the invitee', async () => {
    const owner = await account('owner');
    const invitee = await account('invitee');
    const stranger = await account('stranger');
    const teamId = team(owner.id, '로스터리 팀');

    const notOwner = await raw(env, { method: 'POST', path: '/api/team/invite', headers: bearer(stranger.token),
      body: { teamId, email: invitee.email } });
    expect(notOwner.status).toBe(403);
    expect(notOwner.json().error).toBeTruthy();

    const made = await raw(env, { method: 'POST', path: '/api/team/invite', headers: bearer(owner.token),
      body: { teamId, email: invitee.email.toUpperCase() } });
    expect(made.status).toBe(200);
    const url: string = made.json().inviteUrl;
    const token = url.slice(`${env.webUrl}/invite/`.length);
    expect(url.startsWith(`${env.webUrl}/invite/`)).toBe(true);
    expect(token).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(psql(env, `select count(*) from public.team_invites where token::text = '${token}'`)).toBe('0');
    expect(psql(env, `select encode(k.token_hash, 'hex') from auth.invite_tokens k
      join public.team_invites i on i.id = k.invite_id where i.team_id = '${teamId}'`)).toBe(digest(token));

    // Readable without membership, even signed out.
    const preview = await newClient(env).rpc('get_invite_preview', { p_token: token });
    expect(preview.error).toBeNull();
    expect(preview.data).toHaveLength(1);
    expect(preview.data[0]).toMatchObject({ status: 'pending', inviter_name: 'owner 님', team_name: '로스터리 팀' });
    expect((await newClient(env).rpc('get_invite_preview', { p_token: randomUUID() })).data).toEqual([]);

    const accept = (who: { token: string }, t: string) => raw(env, { method: 'POST', path: '/api/team/invite/accept',
      headers: bearer(who.token), body: { token: t } });
    const wrongPerson = await accept(stranger, token);
    expect(wrongPerson.status).toBe(403);
    expect(wrongPerson.json().error).toContain('different email');
    expect((await accept(invitee, randomUUID())).json().error).toContain('not found');
    expect((await accept(invitee, 'placeholder')).json().error).toContain('not found');

    const accepted = await accept(invitee, token.toUpperCase());
    expect(accepted.status).toBe(200);
    expect(psql(env, `select role from public.team_members where team_id = '${teamId}' and user_id = '${invitee.id}'`))
      .toBe('member');
    expect((await accept(invitee, token)).json().error).toContain('not pending');
    expect((await newClient(env).rpc('get_invite_preview', { p_token: token })).data[0].status).toBe('accepted');
  });

  it('reports a lapsed invitation as expired', async () => {
    const owner = await account('owner2');
    const invitee = await account('late');
    const teamId = team(owner.id, 'late team');
    const made = await raw(env, { method: 'POST', path: '/api/team/invite', headers: bearer(owner.token),
      body: { teamId, email: invitee.email } });
    const token = made.json().inviteUrl.split('/invite/')[1];
    psql(env, `update public.team_invites set expires_at = now() - interval '1 minute' where team_id = '${teamId}'`);
    expect((await newClient(env).rpc('get_invite_preview', { p_token: token })).data[0].status).toBe('expired');
    const answer = await raw(env, { method: 'POST', path: '/api/team/invite/accept', headers: bearer(invitee.token),
      body: { token } });
    expect(answer.json().error).toContain('expired');
    expect(psql(env, `select status from public.team_invites where team_id = '${teamId}'`)).toBe('expired');
    expect(psql(env, `select count(*) from public.team_members where team_id = '${teamId}'`)).toBe('1');
  });

  it('answers the default text for a malformed request', async () => {
    const owner = await account('owner3');
    const answer = await raw(env, { method: 'POST', path: '/api/team/invite', headers: bearer(owner.token),
      body: { teamId: 'nope', email: 'a@b.io' } });
    expect(answer.status).toBe(400);
    expect(answer.json()).toEqual({ error: '초대 링크 생성에 실패했습니다.' });
  });
});

describe('order endpoints', () => {
  let fake: { url: string; stop: () => Promise<void> };
  beforeAll(async () => {
    fake = await startServer(env, `${env.work}/fake-orders.log`, ['--test-mode', '--fake-order-channels']);
  });
  afterAll(async () => fake?.stop());

  it('answers 503 not_connected without an enabled connection, 502 when the outside service is unreachable', async () => {
    const user = await account('orders');
    const order = psql(env, `insert into public.orders (user_id, product_name, quantity)
      values ('${user.id}', 'Pack', 1) returning id`);
    const call = (path: string, body?: object) => raw(env, { method: 'POST', path, headers: bearer(user.token), body });
    for (const [path, body] of [['/api/orders/sync/goodsflow', undefined], ['/api/orders/invoice', { orderIds: [order] }]] as const) {
      const answer = await call(path, body);
      expect(answer.status, path).toBe(503);
      expect(answer.json()).toEqual({ status: 'not_connected' });
    }
    psql(env, `insert into public.channel_connections (user_id, channel, enabled) values ('${user.id}', 'goodsflow', true)`);
    for (const [path, body] of [['/api/orders/sync/goodsflow', undefined], ['/api/orders/invoice', { orderIds: [order] }]] as const) {
      const answer = await call(path, body);
      expect(answer.status, path).toBe(502);
      expect(typeof answer.json().error).toBe('string');
    }
  });

  it('writes what the outside service answers: new orders once, invoices on the caller\'s own orders', async () => {
    const user = await account('orders-ok');
    const other = await account('orders-other');
    psql(env, `insert into public.channel_connections (user_id, channel, enabled) values ('${user.id}', 'goodsflow', true)`);
    const call = (path: string, body?: object) => raw({ ...env, url: fake.url }, { method: 'POST', path,
      headers: bearer(user.token), body });
    expect((await call('/api/orders/sync/goodsflow')).json()).toEqual({ imported: 2 });
    expect((await call('/api/orders/sync/goodsflow')).json()).toEqual({ imported: 0 });
    const mine = psql(env, `select id from public.orders where user_id = '${user.id}' order by channel_order_id`)
      .split('\n');
    const theirs = psql(env, `insert into public.orders (user_id, product_name, quantity)
      values ('${other.id}', 'Pack', 1) returning id`);
    const invoiced = await call('/api/orders/invoice', { orderIds: [...mine, theirs] });
    expect(invoiced.json()).toEqual({ successCount: 2, total: 3 });
    expect(psql(env, `select count(*) from public.orders where user_id = '${user.id}' and invoice_no is not null`))
      .toBe('2');
    expect(psql(env, `select invoice_no is null from public.orders where id = '${theirs}'`)).toBe('t');
  });
});
