// @ts-check
// Opens crema-log windows through WebKitWebDriver, each with a throwaway HOME and XDG_DATA_HOME so no run touches
// the real user's data, and takes everything down again.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { binPath } from '../../lib/paths.mjs';
import { mustBeExecutable, sleep } from '../../lib/processes.mjs';
import { startDriver } from './display.mjs';
import { newSession } from './webdriver.mjs';

/** @typedef {import('./webdriver.mjs').Session} Session */

/** The page's origin in the window. */
export const ORIGIN = 'crema://app';

export async function tempFolder() {
  const root = await mkdtemp(join(tmpdir(), 'crema-desktop-'));
  return { root, remove: () => rm(root, { recursive: true, force: true }) };
}

/**
 * @param {{ display: string, binary?: string, env?: Record<string, string> }} options
 */
export async function openWindow({ display, binary = binPath('crema-log'), env = {} }) {
  mustBeExecutable(binary);
  const folder = await tempFolder();
  const home = join(folder.root, 'home');
  const dataHome = join(folder.root, 'data');
  await mkdir(home);
  await mkdir(dataHome);
  /** @type {NodeJS.ProcessEnv} */
  const childEnv = { ...process.env, DISPLAY: display, HOME: home, XDG_DATA_HOME: dataHome, ...env };
  delete childEnv.WAYLAND_DISPLAY;
  const driver = await startDriver(childEnv);
  const abandon = async () => {
    await driver.stop();
    await folder.remove();
  };
  /** @type {Session} */
  let session;
  try {
    session = await newSession(driver.base, { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } });
  } catch (e) {
    await abandon();
    throw new Error(`no window from ${binary}: ${e}\n${driver.stderr.text()}`);
  }
  try {
    await startPageLoaded(session);
  } catch (e) {
    await session.delete().catch(() => undefined);
    await abandon();
    throw e;
  }
  return {
    session,
    home,
    dataHome,
    /** the host's standard output and error, as WebKitWebDriver passes them on */
    output: driver.stdout,
    errors: driver.stderr,
    async close() {
      await session.delete().catch(() => undefined); // the window may already be closed
      await abandon();
    },
  };
}

/**
 * Polls the window until its loaded document passes `accept`; a probe cut short by a page change is retried.
 * @param {Session} session
 * @param {(page: { href: string, origin: number }) => boolean} accept
 * @param {string} what
 */
async function documentLoaded(session, accept, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last = '';
  for (;;) {
    try {
      const [href, state, origin] = await session.run(
        'return [location.href, document.readyState, performance.timeOrigin];',
      );
      if (state === 'complete' && accept({ href, origin })) return;
      last = `${href} (${state})`;
    } catch (e) {
      last = String(e);
    }
    if (Date.now() > deadline) throw new Error(`${what} did not load: ${last}`);
    await sleep(100);
  }
}

/** Waits for the host's own start page, so a test's first navigation never races it. @param {Session} session */
const startPageLoaded = (session) =>
  documentLoaded(session, ({ href }) => href === `${ORIGIN}/ko/login`, `the start page ${ORIGIN}/ko/login`);

/**
 * Navigates and waits until the new document (not the one before it) has loaded.
 * @param {Session} session
 * @param {string} url
 */
export async function loadPage(session, url) {
  const before = await session.run('return performance.timeOrigin;');
  await session.navigate(url);
  await documentLoaded(session, ({ origin }) => origin !== before, url);
}

/**
 * Calls a host command from the page; the rejection text comes back as `error`.
 * @param {Session} session
 * @param {string} cmd
 * @param {unknown} [args]
 * @returns {Promise<{ ok: true, value: any } | { ok: false, error: string }>}
 */
export function invoke(session, cmd, args = {}) {
  return session.run(
    `try { return { ok: true, value: await window.__DESKTOP_HOST__.invoke(args[0], args[1]) }; }
     catch (e) { return { ok: false, error: e instanceof Error ? e.message : String(e) }; }`,
    [cmd, args],
  );
}

/**
 * Like `invoke`, but a rejection fails the caller.
 * @param {Session} session
 * @param {string} cmd
 * @param {unknown} [args]
 */
export async function invokeOk(session, cmd, args = {}) {
  const reply = await invoke(session, cmd, args);
  if (!reply.ok) throw new Error(`${cmd} rejected: ${reply.error}`);
  return reply.value;
}
