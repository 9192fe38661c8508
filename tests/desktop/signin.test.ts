// Accounts in the real window: the packed site on crema://app signs in against crema-cloud on the address it was
// built with, keeps the session in local storage under "crema-log-auth", and ends it on sign-out.
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';

import { signUpUser, uniqueEmail } from '../browser/lib/sign-up';
import { type SiteCloud, startSiteCloud } from './lib/cloud';
import { loadPage, openWindow, ORIGIN } from './lib/desktop.mjs';
import { clickButton, clickOn, reload, typeInto, waitForElement, waitInPage } from './lib/page-input.mjs';

type StoredSession = { access_token: string; refresh_token: string; user: { id: string; email: string } };
type Shown = { path: string; signedInAs: string | null; alert: string | null };

let cloud: SiteCloud | undefined;
let win: Awaited<ReturnType<typeof openWindow>> | undefined;

beforeAll(async () => {
  cloud = await startSiteCloud();
  win = await openWindow({ display: inject('display') });
});

afterAll(async () => {
  await win?.close();
  await cloud?.stop();
});

const session = () => win!.session;

// Every test starts signed out on the start page, with the cookie question (which comes up shortly after a page
// opens, over the bottom of the window) answered so it never covers a control.
beforeEach(async () => {
  await session().run('localStorage.clear();');
  await loadPage(session(), `${ORIGIN}/ko/login`);
  await waitForElement(session(), '.cookie-banner');
  await clickButton(session(), '필수만 허용');
});

function storedSession(): Promise<StoredSession | null> {
  return session().run(`const text = localStorage.getItem('crema-log-auth'); return text && JSON.parse(text);`);
}

const SHOWN = `return { path: location.pathname + location.search,
  signedInAs: document.querySelector('[data-testid=signed-in-as]')?.textContent ?? null,
  alert: document.querySelector('[role=alert]')?.textContent ?? null };`;

const waitShown = (accept: (page: Shown) => boolean, what: string): Promise<Shown> =>
  waitInPage(session(), SHOWN, accept, what);
const onDashboard = (page: Shown) => page.path === '/ko/roasting' && page.signedInAs !== null;

async function signIn(email: string, password: string) {
  await waitForElement(session(), 'form input[name=email]');
  await typeInto(session(), 'form input[name=email]', email);
  await typeInto(session(), 'form input[name=password]', password);
  await clickOn(session(), 'form button[type=submit]');
}

// The cloud's own view of a token, asked from here rather than through the page.
async function cloudUserOf(accessToken: string): Promise<{ status: number; id?: string }> {
  const answer = await fetch(`${cloud!.url}/auth/v1/user`, {
    headers: { apikey: cloud!.anonKey, Authorization: `Bearer ${accessToken}` },
  });
  return { status: answer.status, ...(answer.ok ? { id: ((await answer.json()) as { id: string }).id } : {}) };
}

async function refreshStatus(refreshToken: string): Promise<number> {
  const answer = await fetch(`${cloud!.url}/auth/v1/token?grant_type=refresh_token`, {
    method: 'POST',
    headers: { apikey: cloud!.anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ refresh_token: refreshToken }),
  });
  return answer.status;
}

describe('signing in the desktop window', () => {
  it('lands on /ko/roasting, keeps the session in crema-log-auth across a reload, ends it on sign-out', async () => {
    const user = await signUpUser(cloud!, 'desktop', { name: '김로스터', nickname: '창가의로스터' });
    await signIn(user.email, user.password);
    const landed = await waitShown(onDashboard, 'the dashboard after signing in');
    expect(landed.signedInAs).toBe('창가의로스터 님으로 로그인되어 있습니다.');

    const stored = await storedSession();
    expect(stored?.user).toMatchObject({ id: user.id, email: user.email });
    expect(await cloudUserOf(stored!.access_token)).toEqual({ status: 200, id: user.id });

    await reload(session());
    const reloaded = await waitShown((page) => page.signedInAs !== null, 'the dashboard after the reload');
    expect(reloaded).toEqual(landed);
    expect((await storedSession())?.refresh_token).toBe(stored!.refresh_token);

    await loadPage(session(), `${ORIGIN}/ko/mypage`);
    const signOutButton = 'section[aria-labelledby=account-title] button';
    await waitForElement(session(), signOutButton);
    await clickOn(session(), signOutButton);
    await waitShown((page) => page.path === '/ko/login', 'the sign-in page after signing out');
    expect(await storedSession()).toBeNull();
    // Signed out at the cloud too, not only forgotten here: the refresh token is spent and the token's session is over.
    expect(await cloudUserOf(stored!.access_token)).toEqual({ status: 403 });
    expect(await refreshStatus(stored!.refresh_token)).toBe(400);
  });

  it('keeps the form with the invalid-credentials text after a wrong password', async () => {
    // The page can read the cloud's refusal across origins; without that it would show the network-error text.
    const user = await signUpUser(cloud!, 'desktop-wrong');
    await signIn(user.email, 'not-the-password');
    const page = await waitShown((p) => Boolean(p.alert), 'an alert on the sign-in form');
    expect(page).toEqual({
      path: '/ko/login',
      signedInAs: null,
      alert: '이메일 또는 비밀번호가 올바르지 않습니다.',
    });
    expect(await storedSession()).toBeNull();
  });

  it('signs up on /ko/signup and lands signed in with the new account', async () => {
    const email = uniqueEmail('desktop-signup');
    await loadPage(session(), `${ORIGIN}/ko/signup`);
    await waitForElement(session(), 'form input[name=name]');
    await typeInto(session(), 'form input[name=name]', '박로스터');
    await typeInto(session(), 'form input[name=email]', email);
    await typeInto(session(), 'form input[name=password]', 'roast-2026!');
    await typeInto(session(), 'form input[name=passwordConfirm]', 'roast-2026!');
    await clickOn(session(), 'form input[name=consent]');
    await clickOn(session(), 'form button[type=submit]');
    const landed = await waitShown(onDashboard, 'the dashboard after signing up');
    expect(landed.signedInAs).toBe('박로스터 님으로 로그인되어 있습니다.');
    const stored = await storedSession();
    expect(stored?.user.email).toBe(email);
    expect(await cloudUserOf(stored!.access_token)).toEqual({ status: 200, id: stored!.user.id });
  });
});
