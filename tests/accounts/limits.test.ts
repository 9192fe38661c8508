// Brute-force limits: failed sign-ins per account across all addresses, and per-address limits. Clients bind to
// different loopback addresses (127.0.0.x) so the server sees distinct peers.
import { describe, expect, inject, it } from 'vitest';

import { anonHeaders, newClient, raw, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

function signIn(email: string, password: string, from: string) {
  return raw(env, { method: 'POST', path: '/auth/v1/token?grant_type=password', headers: anonHeaders(env),
    body: { email, password, gotrue_meta_security: {} }, from });
}

describe('failed sign-ins per account', () => {
  it('refuses the 101st attempt within the hour, even with the right password from a fresh address', async () => {
    const email = uniqueEmail('locked');
    const password = 'the-right-password';
    expect((await newClient(env).auth.signUp({ email, password })).error).toBeNull();

    for (let i = 0; i < 50; i++) expect((await signIn(email, `wrong-${i}`, '127.0.0.2')).status).toBe(400);
    // Halfway the right password still works: it is the count of failures that locks, not a success.
    expect((await signIn(email, password, '127.0.0.4')).status).toBe(200);
    for (let i = 50; i < 100; i++) expect((await signIn(email, `wrong-${i}`, '127.0.0.3')).status).toBe(400);

    const refused = await signIn(email, password, '127.0.0.4');
    expect(refused.status).toBe(429);
    expect(refused.json().msg).toMatch(/rate limit/);
    const viaClient = await newClient(env).auth.signInWithPassword({ email, password });
    expect(viaClient.error?.message.toLowerCase()).toMatch(/rate limit|too many/);

    // Another account is not affected.
    const other = uniqueEmail('free');
    await newClient(env).auth.signUp({ email: other, password });
    expect((await signIn(other, password, '127.0.0.2')).status).toBe(200);
  });
});

describe('per-address limits', () => {
  it('limits recovery mail per address with the text the screens match', async () => {
    for (let i = 0; i < 30; i++) {
      const answer = await raw(env, { method: 'POST', path: '/auth/v1/recover', headers: anonHeaders(env),
        body: { email: uniqueEmail(`mail${i}`) }, from: '127.0.0.5' });
      expect(answer.status).toBe(200);
    }
    const refused = await raw(env, { method: 'POST', path: '/auth/v1/recover', headers: anonHeaders(env),
      body: { email: uniqueEmail('mail-over') }, from: '127.0.0.5' });
    expect(refused.status).toBe(429);
    expect(refused.json()).toMatchObject({ code: 'over_email_send_rate_limit', msg: 'email rate limit exceeded' });
    const elsewhere = await raw(env, { method: 'POST', path: '/auth/v1/recover', headers: anonHeaders(env),
      body: { email: uniqueEmail('mail-other') }, from: '127.0.0.6' });
    expect(elsewhere.status).toBe(200);
  });

  it('sends at most one recovery mail per e-mail address a minute', async () => {
    const email = uniqueEmail('twice');
    const first = await newClient(env).auth.resetPasswordForEmail(email);
    expect(first.error).toBeNull();
    const second = await newClient(env).auth.resetPasswordForEmail(email);
    expect(second.error?.message).toMatch(/rate limit/);
  });

  it('refuses requests without the project key', async () => {
    const answer = await raw(env, { method: 'POST', path: '/auth/v1/token?grant_type=password',
      body: { email: uniqueEmail('nokey'), password: 'whatever-1' } });
    expect(answer.status).toBe(401);
  });
});
