// @vitest-environment jsdom
import type { User } from '@supabase/supabase-js';
import { afterEach, describe, expect, it } from 'vitest';
import { AUTH_STORAGE_KEY } from './auth-session-store';
import { checkUser, createClient, currentUserCheck } from './cloud';
import { isTransientAuthError } from './transient-error';

const user = { id: '00000000-0000-4000-8000-00000000000a', email: 'a@test.local' } as User;

afterEach(() => localStorage.clear());

describe('transient sign-in failures', () => {
  it.each([
    [{ name: 'AuthRetryableFetchError', status: 400, message: 'x' }, true],
    [{ name: 'AuthApiError', status: 0, message: 'x' }, true],
    [{ name: 'AuthApiError', status: 500, message: 'Internal' }, true],
    [{ name: 'AuthApiError', status: 503, message: 'Unavailable' }, true],
    [{ name: 'TypeError', message: 'Failed to fetch' }, true],
    [{ name: 'Error', message: 'NetworkError when attempting to fetch resource' }, true],
    [{ name: 'Error', message: 'Request Timeout' }, true],
    [{ name: 'AbortError', message: 'The operation was aborted' }, true],
    [{ name: 'AuthApiError', status: 401, message: 'invalid JWT' }, false],
    [{ name: 'AuthSessionMissingError', status: 400, message: 'Auth session missing!' }, false],
    [null, false],
  ])('%j → %j', (error, transient) => {
    expect(isTransientAuthError(error)).toBe(transient);
  });
});

describe('who is signed in', () => {
  const answer = (u: User | null, error: object | null) => async () => ({ data: { user: u }, error }) as never;

  it.each([
    ['the cloud knows the user', answer(user, null), user, 'authenticated'],
    ['the cloud is unreachable and a session is stored', answer(null, { name: 'AuthRetryableFetchError', status: 0, message: 'Failed to fetch' }), user, 'offline'],
    ['the cloud is unreachable and nothing is stored', answer(null, { name: 'AuthRetryableFetchError', status: 0, message: 'Failed to fetch' }), null, 'signed-out'],
    ['the cloud says nobody', answer(null, { name: 'AuthSessionMissingError', status: 400, message: 'Auth session missing!' }), user, 'signed-out'],
    ['the call throws a network error', async () => { throw new TypeError('Failed to fetch'); }, user, 'offline'],
  ])('%s', async (_what, getUser, stored, state) => {
    const found = await checkUser(getUser as never, () => stored);
    expect(found.state).toBe(state);
    expect(found.user).toBe(state === 'signed-out' ? null : user);
  });
});

describe('the page client against an unreachable cloud', () => {
  // The build settings point the client at a closed loopback port, so every call fails at the network.
  it('answers the stored session user from getUser and reports offline', async () => {
    localStorage.setItem(AUTH_STORAGE_KEY, JSON.stringify({
      access_token: 'a.b.c', refresh_token: 'r', token_type: 'bearer', expires_in: 3600,
      expires_at: Math.floor(Date.now() / 1000) + 3600, user,
    }));
    const client = createClient();
    expect(createClient()).toBe(client);
    const { data, error } = await client.auth.getUser();
    expect(error).toBeNull();
    expect(data.user?.id).toBe(user.id);
    expect((await currentUserCheck()).state).toBe('offline');
  });
});
