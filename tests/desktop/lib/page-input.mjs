// @ts-check
// What a user does in the window, through WebDriver's element commands (real key and mouse events, so the page's
// own form handlers see them), and waiting for what the page shows in answer.
import { sleep } from '../../lib/processes.mjs';

/** @typedef {import('./webdriver.mjs').Session} Session */

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/**
 * @param {Session} session
 * @param {string} css
 * @param {'css selector' | 'xpath'} [using]
 * @returns {Promise<string>} the element's WebDriver id
 */
async function findElement(session, css, using = 'css selector') {
  const found = await session.command('/element', 'POST', { using, value: css });
  return found[ELEMENT];
}

/**
 * Replaces the text of an input, key by key.
 * @param {Session} session @param {string} css @param {string} text
 */
export async function typeInto(session, css, text) {
  const id = await findElement(session, css);
  await session.command(`/element/${id}/clear`, 'POST', {});
  await session.command(`/element/${id}/value`, 'POST', { text });
}

/** @param {Session} session @param {string} css */
export async function clickOn(session, css) {
  const id = await findElement(session, css);
  await session.command(`/element/${id}/click`, 'POST', {});
}

/**
 * Clicks the button whose text is `label`.
 * @param {Session} session @param {string} label
 */
export async function clickButton(session, label) {
  const id = await findElement(session, `//button[normalize-space()=${JSON.stringify(label)}]`, 'xpath');
  await session.command(`/element/${id}/click`, 'POST', {});
}

/**
 * Runs `body` in the page until its value passes `accept`; a run cut short by a page change counts as not yet.
 * Resolves with the accepted value.
 * @template T
 * @param {Session} session
 * @param {string} body
 * @param {(value: T) => boolean} accept
 * @param {string} what said in the failure, with the last value seen
 * @param {number} [timeoutMs]
 * @returns {Promise<T>}
 */
export async function waitInPage(session, body, accept, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  /** @type {unknown} */
  let last;
  for (;;) {
    try {
      const value = await session.run(body);
      if (accept(value)) return value;
      last = value;
    } catch (e) {
      last = String(e);
    }
    if (Date.now() > deadline) {
      throw new Error(`${what}: not within ${timeoutMs} ms; last seen ${JSON.stringify(last)}`);
    }
    await sleep(100);
  }
}

/**
 * Waits until an element matching `css` is in the page.
 * @param {Session} session @param {string} css
 */
export function waitForElement(session, css) {
  const script = `return document.querySelector(${JSON.stringify(css)}) !== null;`;
  return waitInPage(session, script, (found) => found === true, `an element ${css}`);
}

/**
 * Reloads the page as the user would, and waits for the new document to have loaded.
 * @param {Session} session
 */
export async function reload(session) {
  const before = await session.run('return performance.timeOrigin;');
  await session.command('/refresh', 'POST', {});
  /** @param {[number, string]} page */
  const loaded = ([origin, state]) => origin !== before && state === 'complete';
  await waitInPage(session, 'return [performance.timeOrigin, document.readyState];', loaded, 'the reloaded page');
}
