// The host serves its commands only to the app's own top-level page: the main view never shows another site (the
// address goes to the user's browser, here a file the test hook writes), and a frame inside the page cannot reach
// invoke. Calls to crema-cloud's /api from the window carry credentials, so account deletion works.
import { mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { sql } from '../lib/cluster.mjs';
import { signUpUser } from '../browser/lib/sign-up';
import { type SiteCloud, startSiteCloud } from './lib/cloud';
import { invoke, invokeOk, loadPage, openWindow, ORIGIN } from './lib/desktop.mjs';
import { clickButton, clickOn, typeInto, waitForElement, waitInPage } from './lib/page-input.mjs';

let cloud: SiteCloud | undefined;
let win: Awaited<ReturnType<typeof openWindow>> | undefined;
let handoffFile = '';

beforeAll(async () => {
  handoffFile = join(await mkdtemp(join(tmpdir(), 'crema-handoff-')), 'opened.txt');
  cloud = await startSiteCloud();
  win = await openWindow({ display: inject('display'), env: { CREMA_TEST_HANDOFF_FILE: handoffFile } });
});

afterAll(async () => {
  await win?.close();
  await cloud?.stop();
});

const session = () => win!.session;
const handedOff = () => readFile(handoffFile, 'utf8').catch(() => '');

describe('the main view', () => {
  it('stays on crema://app when a page sends it to another site, and hands the address to the browser', async () => {
    await loadPage(session(), `${ORIGIN}/ko/login`);
    await session().run(`location.href = 'https://outside.example/landing?from=app';`);
    const deadline = Date.now() + 10_000;
    while (!(await handedOff()).includes('https://outside.example/landing?from=app') && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(await handedOff()).toBe('https://outside.example/landing?from=app\n');
    expect(await session().run('return location.href;')).toBe(`${ORIGIN}/ko/login`);
    expect(await invokeOk(session(), 'list_local_backups')).toEqual([]);

    // A site that answers (the cloud's web edition) is dropped at its response; plain http is not handed off.
    await session().run(`location.href = ${JSON.stringify(`${cloud!.url}/ko/login`)};`);
    await new Promise((r) => setTimeout(r, 1500));
    expect(await session().run('return location.href;')).toBe(`${ORIGIN}/ko/login`);
    expect(await handedOff()).toBe('https://outside.example/landing?from=app\n');
    expect(await invokeOk(session(), 'list_local_backups')).toEqual([]);
  });
});

describe('a frame inside the page', () => {
  it('cannot reach the host: no handler, no relay, no bridge object', async () => {
    await loadPage(session(), `${ORIGIN}/ko/login`);
    const report = await session().run(`
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = \`<script>
        const call = { cmd: 'save_local_backup', args: { logId: 'from-frame', logData: '{}' } };
        const tried = {};
        try {
          window.webkit.messageHandlers.host.postMessage(call);
          tried.handler = 'posted';
        } catch (e) { tried.handler = 'unavailable'; }
        try {
          parent.document.dispatchEvent(new CustomEvent('crema-host-invoke',
            { detail: JSON.stringify({ id: 1, cmd: call.cmd, args: call.args }) }));
          tried.relay = 'dispatched';
        } catch (e) { tried.relay = 'blocked'; }
        try { tried.bridge = typeof parent.__DESKTOP_HOST__; } catch (e) { tried.bridge = 'blocked'; }
        tried.own = typeof window.__DESKTOP_HOST__;
        parent.postMessage(call, '*');
        parent.postMessage({ report: tried }, '*');
      <\\/script>\`;
      const report = new Promise((done) => window.addEventListener('message', (event) => {
        if (event.data && event.data.report) done(event.data.report);
      }));
      document.body.appendChild(frame);
      return await report;`);
    expect(report).toEqual({ handler: 'unavailable', relay: 'blocked', bridge: 'blocked', own: 'undefined' });
    await new Promise((r) => setTimeout(r, 500));
    expect(await invokeOk(session(), 'list_local_backups')).toEqual([]);
    // The page itself still reaches the host.
    expect((await invoke(session(), 'get_backup_directory')).ok).toBe(true);
  });
});

describe('account deletion from the account page', () => {
  it('deletes the account at crema-cloud, and its rows with it', async () => {
    const user = await signUpUser(cloud!, 'leaving', { name: '떠나는로스터' });
    sql(cloud!.db, `insert into public.coffees (user_id, name) values (:'id', 'Kenya');
                    insert into public.roasting_logs (user_id, log_name) values (:'id', 'last roast');`, { id: user.id });

    await session().run('localStorage.clear();');
    await loadPage(session(), `${ORIGIN}/ko/login`);
    // The cookie question comes up over the bottom of the window; answered, it never covers a control.
    await waitForElement(session(), '.cookie-banner');
    await clickButton(session(), '필수만 허용');
    await waitForElement(session(), 'form input[name=email]');
    await typeInto(session(), 'form input[name=email]', user.email);
    await typeInto(session(), 'form input[name=password]', user.password);
    await clickOn(session(), 'form button[type=submit]');
    await waitInPage(session(), 'return location.pathname;', (path) => path === '/ko/roasting', 'the dashboard');

    await loadPage(session(), `${ORIGIN}/ko/mypage`);
    await waitInPage(session(), `return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '회원탈퇴');`,
      (found) => found === true, 'the delete-account button');
    await clickButton(session(), '회원탈퇴');
    await waitForElement(session(), 'input[name=confirmKeyword]');
    await typeInto(session(), 'input[name=confirmKeyword]', '회원탈퇴');
    await clickButton(session(), '탈퇴하기');
    await waitInPage(session(), 'return location.pathname + location.search;', (at) => at === '/?deleted=true',
      'the landing page after deletion');

    expect(sql(cloud!.db, `select (select count(*) from auth.users where id = :'id')
                                 + (select count(*) from public.coffees where user_id = :'id')
                                 + (select count(*) from public.roasting_logs where user_id = :'id');`, { id: user.id }))
      .toBe('0');
  });
});
