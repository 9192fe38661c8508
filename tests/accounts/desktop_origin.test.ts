// The desktop page (crema://app) calls /api cross-origin with credentials: the answers name the origin and allow
// credentials (a browser drops the answer otherwise), never with "*", and say nothing to foreign origins.
import { describe, expect, inject, it } from 'vitest';

import { newClient, psql, raw, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

describe('cross-origin /api calls with credentials', () => {
  it('lets the desktop page delete its account and tells foreign origins nothing', async () => {
    const client = newClient(env);
    const { data } = await client.auth.signUp({ email: uniqueEmail('desktop'), password: 'password-123' });
    const token = data.session!.access_token;

    const preflight = await raw(env, { method: 'OPTIONS', path: '/api/account/delete', headers: {
      origin: 'crema://app', 'access-control-request-method': 'DELETE', 'access-control-request-headers': 'authorization' } });
    expect(preflight.status).toBe(204);
    expect(preflight.headers['access-control-allow-origin']).toBe('crema://app');
    expect(preflight.headers['access-control-allow-credentials']).toBe('true');
    expect(preflight.headers['access-control-allow-methods']).toContain('DELETE');

    const foreign = await raw(env, { method: 'OPTIONS', path: '/api/account/delete', headers: {
      origin: 'https://evil.example', 'access-control-request-method': 'DELETE' } });
    expect(foreign.headers['access-control-allow-origin']).toBeUndefined();
    expect(foreign.headers['access-control-allow-credentials']).toBeUndefined();

    const deleted = await raw(env, { method: 'DELETE', path: '/api/account/delete',
      headers: { origin: 'crema://app', authorization: `Bearer ${token}` } });
    expect(deleted.status).toBe(200);
    expect(deleted.headers['access-control-allow-origin']).toBe('crema://app');
    expect(deleted.headers['access-control-allow-credentials']).toBe('true');
    expect(psql(env, `select count(*) from auth.users where id = '${data.user!.id}'`)).toBe('0');
  });
});
