// The database change feed as the notification bell uses it ("notifications:" + user id, inserted rows whose
// user_id is the user): delivery decided by row-level security and the binding's filter, updates and deletes,
// and the tokens a subscription needs.
import type { RealtimePostgresChangesPayload, SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Gateway, signToken, startGateway, USER_A, USER_B } from '../protocol/gateway';
import { closeClients, realtimeClient, subscribe, until, type Vsn } from './realtime';

type Row = { id: string; user_id: string; title: string; is_read: boolean };
type Change = RealtimePostgresChangesPayload<Row>;

let gw: Gateway;

beforeAll(async () => {
  gw = await startGateway();
});

afterAll(async () => {
  await gw?.stop();
});

async function signedIn(token: string, vsn?: Vsn): Promise<SupabaseClient> {
  const client = realtimeClient(gw.url, gw.anonKey, { vsn });
  await client.realtime.setAuth(token);
  return client;
}

const insertNotification = (user: string, title: string) =>
  gw.sql(`insert into notifications (user_id, type, title) values ('${user}', 'follow', '${title}') returning id`);

function watch(client: SupabaseClient, topic: string, bindings: { event: '*' | 'INSERT'; filter: string }[]) {
  const changes: Change[] = [];
  let channel = client.channel(topic);
  for (const binding of bindings) {
    channel = channel.on('postgres_changes', { ...binding, schema: 'public', table: 'notifications' },
      (change: Change) => changes.push(change));
  }
  return { channel, changes };
}

const titleOf = (change: Change) => (change.new as Partial<Row>).title;

describe.each<Vsn>(['2.0.0', '1.0.0'])('notifications feed, vsn %s', (vsn) => {
  it('delivers a user\'s own inserted rows and not another user\'s', async () => {
    const client = await signedIn(gw.userToken(USER_A), vsn);
    const { channel, changes } = watch(client, `notifications:${USER_A}`, [{ event: 'INSERT', filter: `user_id=eq.${USER_A}` }]);
    expect(await subscribe(channel)).toEqual({ status: 'SUBSCRIBED', error: undefined });

    insertNotification(USER_B, `for b ${vsn}`);
    const id = insertNotification(USER_A, `for a ${vsn}`);
    // Notices are handled in commit order, so B's row would have arrived first.
    await until(() => changes.length > 0, 'the insert');
    expect(changes).toHaveLength(1);
    expect(changes[0]).toMatchObject({ eventType: 'INSERT', schema: 'public', table: 'notifications', errors: null,
      new: { id, user_id: USER_A, title: `for a ${vsn}`, type: 'follow', is_read: false } });
    expect(changes[0].commit_timestamp).toMatch(/^\d{4}-\d\d-\d\dT/);
    await closeClients(client);
  });
});

describe('row-level security', () => {
  it('delivers nothing through a forged filter naming another user', async () => {
    const intruder = await signedIn(gw.userToken(USER_B));
    const { channel, changes } = watch(intruder, `notifications:${USER_A}`, [
      { event: 'INSERT', filter: `user_id=eq.${USER_A}` },
      { event: 'INSERT', filter: `user_id=eq.${USER_B}` },
    ]);
    expect((await subscribe(channel)).status).toBe('SUBSCRIBED');

    insertNotification(USER_A, 'private to a');
    insertNotification(USER_B, 'own row of b');
    await until(() => changes.length > 0, 'b\'s own row');
    expect(changes.map(titleOf)).toEqual(['own row of b']);
    await closeClients(intruder);
  });

  it('delivers updates and deletes of the user\'s rows only', async () => {
    const client = await signedIn(gw.userToken(USER_A));
    const { channel, changes } = watch(client, `notifications:${USER_A}`, [{ event: '*', filter: `user_id=eq.${USER_A}` }]);
    expect((await subscribe(channel)).status).toBe('SUBSCRIBED');

    const mine = insertNotification(USER_A, 'to update');
    const theirs = insertNotification(USER_B, 'not mine');
    gw.sql(`update notifications set is_read = true where id in ('${mine}', '${theirs}')`);
    gw.sql(`delete from notifications where id = '${theirs}'`);
    gw.sql(`delete from notifications where id = '${mine}'`);
    await until(() => changes.some((c) => c.eventType === 'DELETE'), 'the delete');
    expect(changes.map((c) => c.eventType)).toEqual(['INSERT', 'UPDATE', 'DELETE']);
    expect(changes[1].new).toMatchObject({ id: mine, is_read: true });
    expect(changes[1].old).toEqual({ id: mine });
    expect(changes[2].old).toEqual({ id: mine, user_id: USER_A });
    await closeClients(client);
  });
});

describe('tokens', () => {
  it('refuses a subscription without a valid user token', async () => {
    const now = Math.floor(Date.now() / 1000);
    const cases = [
      { name: 'expired', token: gw.userToken(USER_A, { exp: now - 10 }) },
      { name: 'forged', token: signToken({ sub: USER_A, role: 'authenticated', aud: 'authenticated', exp: now + 600 },
        'not-the-secret-not-the-secret-not-the-secret') },
      { name: 'wrong audience', token: gw.userToken(USER_A, { aud: 'somebody-else' }) },
      { name: 'signed out (anon key)', token: gw.anonKey },
    ];
    for (const c of cases) {
      const client = await signedIn(c.token);
      const { channel, changes } = watch(client, `notifications:${USER_A}`, [{ event: 'INSERT', filter: `user_id=eq.${USER_A}` }]);
      const result = await subscribe(channel);
      expect(result.status, c.name).toBe('CHANNEL_ERROR');
      expect(result.error?.message, c.name).toBeTruthy();
      expect(changes).toEqual([]);
      await closeClients(client);
    }
  });

  it('closes the channel when a bad token replaces a good one', async () => {
    const client = await signedIn(gw.userToken(USER_A));
    const { channel, changes } = watch(client, `notifications:${USER_A}`, [{ event: 'INSERT', filter: `user_id=eq.${USER_A}` }]);
    const statuses: string[] = [];
    channel.subscribe((status) => statuses.push(status));
    await until(() => statuses.includes('SUBSCRIBED'), 'the subscription');

    // A fresh valid token keeps the channel: rows still arrive after it.
    await client.realtime.setAuth(gw.userToken(USER_A, { iat: Math.floor(Date.now() / 1000) }));
    insertNotification(USER_A, 'after refresh');
    await until(() => changes.length === 1, 'a row after the token refresh');
    await client.realtime.setAuth(signToken({ sub: USER_A, role: 'authenticated', aud: 'authenticated' }, 'x'.repeat(40)));
    await until(() => statuses.includes('CLOSED'), 'the channel to close');
    expect(statuses).toEqual(['SUBSCRIBED', 'CLOSED']);
    await closeClients(client);
  });
});
