// DELETE /api/account/delete removes the account and every row it owns, in every table, and nothing of anyone else.
import { describe, expect, inject, it } from 'vitest';

import { newClient, psql, raw, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

async function account(tag: string) {
  const email = uniqueEmail(tag);
  const { data, error } = await newClient(env).auth.signUp({ email, password: 'password-123' });
  expect(error).toBeNull();
  return { email, id: data.user!.id, token: data.session!.access_token };
}

// table → fingerprint of the rows the user owns there.
function ownedRows(user: string, { except = [] as string[], references = false } = {}): Record<string, string> {
  const out = psql(env, `select tbl || '|' || count(*) || '|' || md5(string_agg(row_text, ',' order by row_text))
    from crema_acc_test.owned_rows('${user}', ${references}) group by tbl order by tbl`);
  const rows: Record<string, string> = {};
  for (const line of out.split('\n').filter(Boolean)) {
    const [table, ...rest] = line.split('|');
    if (!except.includes(table)) rows[table] = rest.join('|');
  }
  return rows;
}

describe('account deletion', () => {
  it('removes every owned row of every table and leaves the other user exactly as before', async () => {
    const gone = await account('gone');
    const stays = await account('stays');
    psql(env, `select crema_acc_test.seed('${stays.id}', null)`);
    // Taken before the leaver likes the survivor's records: the like counters go back to this once they leave.
    const survivor = ownedRows(stays.id, { except: ['public.team_members'] });
    psql(env, `select crema_acc_test.seed('${gone.id}', '${stays.id}')`);
    // A team shared with the survivor passes to them; a team of one goes with its owner.
    const shared = psql(env, `select id from public.teams where created_by = '${gone.id}'`);
    psql(env, `insert into public.team_members (team_id, user_id, role) values ('${shared}', '${stays.id}', 'member')`);
    psql(env, `with t as (insert into public.teams (name, created_by) values ('solo', '${gone.id}') returning id)
      insert into public.team_members (team_id, user_id, role) select id, '${gone.id}', 'owner' from t`);
    const solo = psql(env, `select id from public.teams where name = 'solo' and created_by = '${gone.id}'`);
    await newClient(env).auth.resetPasswordForEmail(gone.email);
    await raw(env, { method: 'POST', path: '/api/consent', headers: { authorization: `Bearer ${gone.token}` },
      body: { choice: 'accepted', locale: 'ko', mobile: false } });

    // The seed must really reach every owned public table, or the check below proves little.
    const before = ownedRows(gone.id);
    const ownedTables = psql(env, `select distinct 'public.' || c.relname from pg_attribute a
      join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace
      where n.nspname = 'public' and c.relkind = 'r' and a.attname = 'user_id' order by 1`).split('\n');
    for (const table of [...ownedTables, 'auth.users', 'auth.sessions', 'auth.refresh_tokens', 'auth.one_time_tokens',
      'auth.consent_records'])
      expect(before[table], table).toBeDefined();

    const answer = await raw(env, { method: 'DELETE', path: '/api/account/delete',
      headers: { authorization: `Bearer ${gone.token}` } });
    expect(answer.status).toBe(200);

    expect(ownedRows(gone.id, { references: true })).toEqual({});
    expect(psql(env, `select count(*) from auth.mail_outbox where recipient = '${gone.email}'`)).toBe('0');
    expect(ownedRows(stays.id, { except: ['public.team_members'] })).toEqual(survivor);
    expect(psql(env, `select role from public.team_members where team_id = '${shared}' and user_id = '${stays.id}'`))
      .toBe('owner');
    expect(psql(env, `select count(*) from public.teams where id = '${solo}'`)).toBe('0');

    const signIn = await newClient(env).auth.signInWithPassword({ email: gone.email, password: 'password-123' });
    expect(signIn.error?.message).toBe('Invalid login credentials');
    const reuse = await raw(env, { method: 'DELETE', path: '/api/account/delete',
      headers: { authorization: `Bearer ${gone.token}` } });
    expect(reuse.status).toBe(401);
  });

  it('needs a signed-in caller', async () => {
    const answer = await raw(env, { method: 'DELETE', path: '/api/account/delete' });
    expect(answer.status).toBe(401);
    expect(answer.json().error).toBeTruthy();
  });
});
