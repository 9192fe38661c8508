// No password, token or key in the clear: neither in the server's log nor in any column of any table.
import { describe, expect, inject, it } from 'vitest';

import { latestMail, newClient, pgDump, serverLog, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

describe('secrets at rest', () => {
  it('keeps passwords, tokens and mailed links out of the log and the database', async () => {
    const email = uniqueEmail('secret');
    const first = `First-Pw-${Date.now()}-가나다`;
    const second = `Second-Pw-${Date.now()}-라마바`;
    const client = newClient(env);
    const signUp = await client.auth.signUp({ email, password: first, options: { data: { name: 'S' } } });
    expect(signUp.error).toBeNull();
    const signIn = await newClient(env).auth.signInWithPassword({ email, password: first });
    expect(signIn.error).toBeNull();
    expect((await client.auth.updateUser({ password: second })).error).toBeNull();
    const again = await newClient(env).auth.signInWithPassword({ email, password: second });
    expect(again.error).toBeNull();
    const refreshed = await newClient(env).auth.refreshSession({ refresh_token: again.data.session!.refresh_token });
    expect(refreshed.error).toBeNull();
    await newClient(env).auth.resetPasswordForEmail(email);
    const mailToken = new URL(/(http:\/\/\S+)/.exec(latestMail(env, email))![1]).searchParams.get('token')!;

    const secrets: Record<string, string> = {
      'first password': first,
      'second password': second,
      'sign-up refresh token': signUp.data.session!.refresh_token,
      'sign-in refresh token': again.data.session!.refresh_token,
      'rotated refresh token': refreshed.data.session!.refresh_token,
      'access token': again.data.session!.access_token,
      'recovery link token': mailToken,
      'anon key': env.anonKey,
      'signing secret': env.secret,
    };
    const dump = pgDump(env);
    const log = serverLog(env);
    expect(dump).toContain(email);  // the dump did cover the accounts
    for (const [what, value] of Object.entries(secrets)) {
      expect(dump.includes(value), `${what} in the database`).toBe(false);
      expect(dump.includes(Buffer.from(value).toString('hex')), `${what} in a bytea column`).toBe(false);
      expect(log.includes(value), `${what} in the log`).toBe(false);
    }
  });
});
