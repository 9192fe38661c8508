// Sign-up, sign-in, refresh rotation with reuse detection, the user record, sign-out and password recovery,
// driven through the real supabase-js client.
import { describe, expect, inject, it } from 'vitest';

import { latestMail, newClient, psql, raw, serverLog, uid, uniqueEmail } from './lib/env.ts';

const env = inject('accounts');

async function signedUp(tag: string, password = 'password-123', data: object = { name: '김로스터' }) {
  const email = uniqueEmail(tag);
  const client = newClient(env);
  const { data: result, error } = await client.auth.signUp({ email, password, options: { data } });
  expect(error).toBeNull();
  return { email, password, client, session: result.session!, user: result.user! };
}

describe('sign-up', () => {
  it('answers a session at once, with metadata and profile rows named after the nickname', async () => {
    const { email, session, user } = await signedUp('nick', 'password-123', { name: '김로스터', nickname: '로스터' });
    expect(session.access_token.split('.')).toHaveLength(3);
    expect(session.refresh_token).toBeTruthy();
    expect(session.expires_in).toBe(3600);
    expect(user.email).toBe(email);
    expect(user.identities?.length).toBeGreaterThan(0);
    expect(user.user_metadata).toMatchObject({ name: '김로스터', nickname: '로스터' });
    const claims = JSON.parse(Buffer.from(session.access_token.split('.')[1], 'base64url').toString());
    expect(claims).toMatchObject({ aud: 'authenticated', role: 'authenticated', sub: user.id, email });
    expect(claims.exp - claims.iat).toBe(3600);
    expect(claims.session_id).toMatch(/^[0-9a-f-]{36}$/);
    expect(psql(env, `select full_name from public.profiles where id = '${user.id}'`)).toBe('로스터');
    expect(psql(env, `select display_name from public.user_profiles where id = '${user.id}'`)).toBe('로스터');
  });

  it('names the profile after the full name when no nickname is given', async () => {
    const { user } = await signedUp('nonick', 'password-123', { name: '박바리스타' });
    expect(user.user_metadata).toEqual({ name: '박바리스타' });
    expect(psql(env, `select full_name from public.profiles where id = '${user.id}'`)).toBe('박바리스타');
    expect(psql(env, `select display_name from public.user_profiles where id = '${user.id}'`)).toBe('박바리스타');
  });

  it('refuses with the texts the sign-up screen matches', async () => {
    const { email } = await signedUp('taken');
    const client = newClient(env);
    const cases: { email: string; password: string; status: number; code: string; text: RegExp }[] = [
      { email, password: 'password-123', status: 422, code: 'user_already_exists', text: /already registered/ },
      { email: email.toUpperCase(), password: 'password-123', status: 422, code: 'user_already_exists',
        text: /already registered/ },
      { email: 'not-an-address', password: 'password-123', status: 400, code: 'email_address_invalid',
        text: /Invalid email/ },
      { email: uniqueEmail('short'), password: 'short12', status: 422, code: 'weak_password', text: /^Password/ },
    ];
    for (const c of cases) {
      const { data, error } = await client.auth.signUp({ email: c.email, password: c.password });
      expect(data.session, c.email).toBeNull();
      expect(error?.status, c.email).toBe(c.status);
      expect(error?.code, c.email).toBe(c.code);
      expect(error?.message, c.email).toMatch(c.text);
    }
    expect(psql(env, `select count(*) from auth.users where lower(email) = lower('${email}')`)).toBe('1');
  });
});

describe('password sign-in', () => {
  it('signs in with the right password only', async () => {
    const { email, password, user } = await signedUp('signin');
    const client = newClient(env);
    const wrong = await client.auth.signInWithPassword({ email, password: 'wrong-password' });
    expect(wrong.error?.message).toBe('Invalid login credentials');
    expect(wrong.error?.status).toBe(400);
    const unknown = await client.auth.signInWithPassword({ email: uniqueEmail('nobody'), password });
    expect(unknown.error?.message).toBe('Invalid login credentials');
    const right = await client.auth.signInWithPassword({ email: email.toUpperCase(), password });
    expect(right.error).toBeNull();
    expect(right.data.user?.id).toBe(user.id);
    const { data: me } = await client.auth.getUser();
    expect(me.user?.id).toBe(user.id);
  });
});

describe('refresh tokens', () => {
  it('rotates: each refresh answers a new token and the session goes on', async () => {
    const { client, session } = await signedUp('rotate');
    const first = await client.auth.refreshSession({ refresh_token: session.refresh_token });
    expect(first.error).toBeNull();
    expect(first.data.session?.refresh_token).not.toBe(session.refresh_token);
    const second = await client.auth.refreshSession({ refresh_token: first.data.session!.refresh_token });
    expect(second.error).toBeNull();
    expect(second.data.session?.user.id).toBe(session.user.id);
    const claims = (t: string) => JSON.parse(Buffer.from(t.split('.')[1], 'base64url').toString());
    expect(claims(second.data.session!.access_token).session_id).toBe(claims(session.access_token).session_id);
  });

  it('takes a repeat within the grace period, and revokes the whole family for a later reuse', async () => {
    const { session } = await signedUp('reuse');
    const a = newClient(env);
    const b = newClient(env);
    const once = await a.auth.refreshSession({ refresh_token: session.refresh_token });
    const twice = await b.auth.refreshSession({ refresh_token: session.refresh_token });
    expect(once.error).toBeNull();
    expect(twice.error).toBeNull();  // two tabs refreshing at the same moment
    await new Promise((r) => setTimeout(r, 2500));  // the server runs with a 2 s grace period

    const stolen = await newClient(env).auth.refreshSession({ refresh_token: session.refresh_token });
    expect(stolen.error?.message).toMatch(/Invalid Refresh Token: Already Used/);
    const after = await newClient(env).auth.refreshSession({ refresh_token: once.data.session!.refresh_token });
    expect(after.error?.message).toMatch(/Invalid Refresh Token/);
    // auth-js turns the server's session_not_found into AuthSessionMissingError.
    const user = await newClient(env).auth.getUser(once.data.session!.access_token);
    expect(user.error?.name).toBe('AuthSessionMissingError');
  });

  it('refuses a token it never issued', async () => {
    const { error } = await newClient(env).auth.refreshSession({ refresh_token: 'made-up-token' });
    expect(error?.message).toMatch(/Refresh Token Not Found/);
  });
});

describe('user record', () => {
  it('updates metadata, and a new password replaces the old one', async () => {
    const { email, password, client } = await signedUp('update', 'first-password', { name: '이름', nickname: '옛닉' });
    const meta = await client.auth.updateUser({ data: { nickname: '새닉' } });
    expect(meta.error).toBeNull();
    expect(meta.data.user?.user_metadata).toEqual({ name: '이름', nickname: '새닉' });
    const short = await client.auth.updateUser({ password: 'short' });
    expect(short.error?.code).toBe('weak_password');
    const changed = await client.auth.updateUser({ password: 'second-password' });
    expect(changed.error).toBeNull();

    const fresh = newClient(env);
    expect((await fresh.auth.signInWithPassword({ email, password })).error?.message).toBe('Invalid login credentials');
    expect((await fresh.auth.signInWithPassword({ email, password: 'second-password' })).error).toBeNull();
    const { data } = await fresh.auth.getUser();
    expect(data.user?.user_metadata.nickname).toBe('새닉');
  });
});

describe('sign-out', () => {
  it('ends only this session: its refresh token and access token stop working', async () => {
    const { email, password, client, session } = await signedUp('signout');
    const other = newClient(env);
    await other.auth.signInWithPassword({ email, password });
    const { error } = await client.auth.signOut({ scope: 'local' });
    expect(error).toBeNull();
    const refresh = await newClient(env).auth.refreshSession({ refresh_token: session.refresh_token });
    expect(refresh.error?.message).toMatch(/Invalid Refresh Token/);
    expect((await newClient(env).auth.getUser(session.access_token)).error?.name).toBe('AuthSessionMissingError');
    expect((await other.auth.getUser()).error).toBeNull();
  });
});

describe('password recovery', () => {
  it('mails a link that signs in for recovery; the flag is reported valid exactly once', async () => {
    const { email, user } = await signedUp('recover', 'forgotten-password');
    const client = newClient(env);
    const landing = `${env.webUrl}/auth/reset-password`;
    const { error } = await client.auth.resetPasswordForEmail(email, { redirectTo: landing });
    expect(error).toBeNull();
    expect(serverLog(env)).toContain(`[accounts] recovery mail queued for ${email}`);

    const mail = latestMail(env, email);
    const link = /(http:\/\/\S+\/auth\/v1\/verify\?token=\S+)/.exec(mail)?.[1];
    expect(link).toBeTruthy();
    const token = new URL(link!).searchParams.get('token')!;
    expect(serverLog(env)).not.toContain(token);

    const path = link!.slice(env.url.length);
    const followed = await raw(env, { path });
    expect(followed.status).toBe(303);
    const location = String(followed.headers.location);
    expect(location.startsWith(`${landing}#access_token=`)).toBe(true);
    const fragment = new URLSearchParams(location.split('#')[1]);
    expect(fragment.get('type')).toBe('recovery');
    const cookie = String(followed.headers['set-cookie']);
    expect(cookie).toMatch(/^crema-log-session=[^;]+; Path=\/; Max-Age=3600; SameSite=Lax$/);

    const session = { Cookie: cookie.split(';')[0] };
    const flag = () => raw(env, { path: '/api/auth/consume-recovery-flag', headers: session });
    expect((await flag()).json()).toEqual({ valid: true });
    expect((await flag()).json()).toEqual({ valid: false });
    expect((await raw(env, { path: '/api/auth/consume-recovery-flag' })).json()).toEqual({ valid: false });

    // The recovery session may set the new password; the old one stops working.
    const recovering = newClient(env);
    await recovering.auth.setSession({ access_token: fragment.get('access_token')!,
      refresh_token: fragment.get('refresh_token')! });
    expect((await recovering.auth.updateUser({ password: 'remembered-password' })).error).toBeNull();
    expect((await newClient(env).auth.signInWithPassword({ email, password: 'forgotten-password' })).error).not.toBeNull();
    const signedIn = await newClient(env).auth.signInWithPassword({ email, password: 'remembered-password' });
    expect(signedIn.data.user?.id).toBe(user.id);

    const again = await raw(env, { path });
    expect(again.status).toBe(303);
    expect(String(again.headers.location)).toContain('#error=access_denied');
    expect(again.headers['set-cookie']).toBeUndefined();
  });

  it('answers the same for an unknown address and queues nothing', async () => {
    const email = uniqueEmail('unknown');
    const { error } = await newClient(env).auth.resetPasswordForEmail(email);
    expect(error).toBeNull();
    expect(psql(env, `select count(*) from auth.mail_outbox where recipient = '${email}'`)).toBe('0');
  });

  it('never redirects to a site it does not trust', async () => {
    const { email } = await signedUp('redirect');
    await newClient(env).auth.resetPasswordForEmail(email, { redirectTo: 'https://evil.example/steal' });
    const link = /(http:\/\/\S+\/auth\/v1\/verify\?token=\S+)/.exec(latestMail(env, email))![1];
    const followed = await raw(env, { path: `${link.slice(env.url.length)}&redirect_to=https%3A%2F%2Fevil.example` });
    expect(String(followed.headers.location).startsWith(`${env.webUrl}/auth/reset-password#`)).toBe(true);
    expect(uid(env, email)).toBeTruthy();
  });
});
