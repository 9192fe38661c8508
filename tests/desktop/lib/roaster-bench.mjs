// @ts-check
// The developer page /dev/roaster in a crema-log window, driven through the object it puts on window
// (`__cremaRoasterBench`): shared by the desktop tests and the poll-cycle benchmark.
import { loadPage, ORIGIN } from './desktop.mjs';
import { sleep } from '../../lib/processes.mjs';

/** @typedef {import('./webdriver.mjs').Session} Session */

/**
 * Opens the page and waits until its driver is there.
 * @param {Session} session
 * @param {string} [locale]
 */
export async function openRoasterBench(session, locale = 'ko') {
  await loadPage(session, `${ORIGIN}/${locale}/dev/roaster`);
  await waitInPage(session, 'return !!window.__cremaRoasterBench;', 'the roaster bench driver');
}

/**
 * Calls one driver operation in the page and returns its (JSON) result.
 * @param {Session} session
 * @param {string} operation
 * @param {unknown[]} [args]
 * @returns {Promise<any>}
 */
export function bench(session, operation, ...args) {
  return session.run('return await window.__cremaRoasterBench[args[0]](...args.slice(1));', [operation, ...args]);
}

/**
 * Polls a page expression until it is truthy and returns its value.
 * @param {Session} session
 * @param {string} body the body of an async function in the page, with `args`
 * @param {string} what
 * @param {{ args?: unknown[], timeoutMs?: number }} [options]
 * @returns {Promise<any>}
 */
export async function waitInPage(session, body, what, { args = [], timeoutMs = 20000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await session.run(body, args);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeoutMs} ms`);
    await sleep(50);
  }
}

/**
 * Waits until the bench has kept at least `count` readings and returns them all.
 * @param {Session} session
 * @param {number} count
 * @param {number} [timeoutMs]
 */
export const readingsAtLeast = (session, count, timeoutMs) =>
  waitInPage(
    session,
    'const r = window.__cremaRoasterBench.readings(); return r.length >= args[0] ? r : null;',
    `${count} readings`,
    { args: [count], timeoutMs },
  );
