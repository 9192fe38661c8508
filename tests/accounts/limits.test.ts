// Brute-force limits: failed sign-ins per account across all addresses slow the guessing addresses down, and
// per-address limits. Clients bind to different loopback addresses (127.0.0.x) so the server sees distinct peers.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { type AccountsEnv, anonHeaders, newClient, PROXY_ADDRESS, psql, raw, startServer, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

function signIn(email: string, password: string, from: string, server: AccountsEnv = env) {
  return raw(server, { method: 'POST', path: '/auth/v1/token?grant_type=password', headers: anonHeaders(env),
    body: { email, password, gotrue_meta_security: {} }, from });
}

describe('failed sign-ins per account', () => {
  // The shipped limit stops one address after 60 sign-ins in 5 minutes; an address that guesses for an hour
  // gets past 100. This server lets one address do that in seconds, with everything else as shipped.
  let guessed: AccountsEnv;
  let stop: (() => Promise<void>) | undefined;
  beforeAll(async () => {
    const server = await startServer(env, `${env.work}/guessing.log`, ['--limit-signins', '200']);
    guessed = { ...env, url: server.url };
    stop = server.stop;
  });
  afterAll(async () => stop?.());

  it('past 100 failures in an hour slows the guessing address down, while the right password from another address signs in at once', async () => {
    const email = uniqueEmail('guessed');
    const password = 'the-right-password';
    expect((await newClient(guessed).auth.signUp({ email, password })).error).toBeNull();

    const statuses: number[] = [];
    for (let i = 0; i < 150; i++) statuses.push((await signIn(email, `wrong-${i}`, '127.0.0.2', guessed)).status);
    expect(statuses.slice(0, 100).every((s) => s === 400)).toBe(true);
    expect(statuses.slice(100).every((s) => s === 429)).toBe(true);

    // A new address is checked at once (no delay), so the owner is never locked out.
    const owner = await signIn(email, password, '127.0.0.4', guessed);
    expect(owner.status).toBe(200);
    const viaClient = await newClient(guessed).auth.signInWithPassword({ email, password });
    expect(viaClient.error).toBeNull();

    // The guessing address waits, right password or not; the refusal says how long and is the text the screens match.
    const slowed = await signIn(email, password, '127.0.0.2', guessed);
    expect(slowed.status).toBe(429);
    expect(slowed.json().msg).toMatch(/rate limit/);
    expect(Number(slowed.headers['retry-after'])).toBeGreaterThan(800);
    // Its waits end: 15 minutes after its last failure it is checked again.
    psql(env, `update auth.failed_sign_ins set attempted_at = attempted_at - interval '15 minutes'
               where client_address = '127.0.0.2'`);
    expect((await signIn(email, password, '127.0.0.2', guessed)).status).toBe(200);
  });

  it('makes an address that failed wait 2^(n-1) seconds after its n-th failure once the account is past the limit', async () => {
    const email = uniqueEmail('spaced');
    const password = 'the-right-password';
    expect((await newClient(guessed).auth.signUp({ email, password })).error).toBeNull();
    for (let i = 0; i < 100; i++) expect((await signIn(email, `wrong-${i}`, '127.0.0.3', guessed)).status).toBe(400);

    expect((await signIn(email, 'wrong-first', '127.0.0.8', guessed)).status).toBe(400);
    const early = await signIn(email, password, '127.0.0.8', guessed);
    expect(early.status).toBe(429);
    expect(early.headers['retry-after']).toBe('1');
    await new Promise((r) => setTimeout(r, 1100));
    expect((await signIn(email, password, '127.0.0.8', guessed)).status).toBe(200);

    // Below the limit nothing waits, and other accounts are not affected.
    const other = uniqueEmail('free');
    await newClient(guessed).auth.signUp({ email: other, password });
    expect((await signIn(other, 'wrong', '127.0.0.3', guessed)).status).toBe(400);
    expect((await signIn(other, password, '127.0.0.3', guessed)).status).toBe(200);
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

  it('counts a trusted proxy\'s requests under the address it forwards for, and nobody else\'s', async () => {
    const recover = (from: string, forwardedFor: string) => raw(env, { method: 'POST', path: '/auth/v1/recover',
      headers: { ...anonHeaders(env), 'x-forwarded-for': forwardedFor }, body: { email: uniqueEmail('proxied') },
      from });
    for (let i = 0; i < 30; i++) expect((await recover(PROXY_ADDRESS, '203.0.113.7')).status).toBe(200);
    expect((await recover(PROXY_ADDRESS, '203.0.113.7')).status).toBe(429);
    // A client naming somebody else in front of the proxy's own entry is still counted as itself.
    expect((await recover(PROXY_ADDRESS, '198.51.100.1, 203.0.113.7')).status).toBe(429);
    // Another client behind the same proxy has its own budget.
    expect((await recover(PROXY_ADDRESS, '203.0.113.8')).status).toBe(200);
    // From a peer that is not a trusted proxy the header means nothing: the peer is counted.
    expect((await recover('127.0.0.10', '203.0.113.7')).status).toBe(200);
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
