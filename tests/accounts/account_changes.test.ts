// Changing the password needs a recent password sign-in of the session (the account page signs in again with the
// current password first) and ends the user's other sessions; the e-mail address never changes.
import { describe, expect, inject, it } from 'vitest';

import { changePassword } from '../../web/frame/accounts';
import { newClient, psql, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

function sessionOf(accessToken: string): string {
  return JSON.parse(Buffer.from(accessToken.split('.')[1], 'base64url').toString()).session_id;
}

describe('password change', () => {
  it('is refused to a session signed in an hour ago, accepted after the account page signs in again, and ends other devices', async () => {
    const email = uniqueEmail('change');
    const client = newClient(env);
    const signedUp = await client.auth.signUp({ email, password: 'first-password' });
    expect(signedUp.error).toBeNull();
    const device = newClient(env);
    expect((await device.auth.signInWithPassword({ email, password: 'first-password' })).error).toBeNull();
    // The clock of this session: signed in an hour ago.
    psql(env, `update auth.sessions set created_at = now() - interval '1 hour'
               where id = '${sessionOf(signedUp.data.session!.access_token)}'`);

    const stale = await client.auth.updateUser({ password: 'second-password' });
    expect(stale.error?.code).toBe('reauthentication_needed');
    expect((await newClient(env).auth.signInWithPassword({ email, password: 'first-password' })).error).toBeNull();

    expect(await changePassword(client, email, 'not-the-password', 'second-password', null))
      .toBe('mypage.accountSettings.password.errors.currentIncorrect');
    expect(await changePassword(client, email, 'first-password', 'second-password', null)).toBeNull();
    expect((await newClient(env).auth.signInWithPassword({ email, password: 'second-password' })).error).toBeNull();

    expect((await client.auth.getUser()).error).toBeNull();
    const otherDevice = await device.auth.refreshSession();
    expect(otherDevice.error?.message).toMatch(/Invalid Refresh Token/);
  });

  it('never changes the e-mail address', async () => {
    const email = uniqueEmail('keep');
    const client = newClient(env);
    expect((await client.auth.signUp({ email, password: 'first-password' })).error).toBeNull();
    const { error } = await client.auth.updateUser({ email: uniqueEmail('taken-over') });
    expect(error?.code).toBe('email_change_not_allowed');
    expect(psql(env, `select count(*) from auth.users where email = '${email}'`)).toBe('1');
    // The same address is no change.
    expect((await client.auth.updateUser({ email, data: { nickname: 'n' } })).error).toBeNull();
  });
});
