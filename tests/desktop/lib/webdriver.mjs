// @ts-check
// A small W3C WebDriver client over fetch: just the calls the desktop tests and benchmarks make. The driver always
// listens on 127.0.0.1, so nothing here ever talks to another address.

export class WebDriverError extends Error {
  /** @param {string} error @param {string} message */
  constructor(error, message) {
    super(`${error}: ${message}`);
    this.error = error;
  }
}

/**
 * @param {string} url
 * @param {string} method
 * @param {unknown} [body]
 * @returns {Promise<any>}
 */
async function call(url, method, body) {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const payload = await response.json();
  if (!response.ok || (payload.value && payload.value.error)) {
    throw new WebDriverError(payload.value?.error ?? String(response.status), payload.value?.message ?? '');
  }
  return payload.value;
}

export class Session {
  /** @param {string} base driver address, e.g. http://127.0.0.1:4444 @param {string} id */
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** @param {string} path @param {string} method @param {unknown} [body] */
  command(path, method = 'GET', body) {
    return call(`${this.base}/session/${this.id}${path}`, method, body);
  }

  /** @param {string} url */
  navigate(url) {
    return this.command('/url', 'POST', { url });
  }

  /** @returns {Promise<string>} */
  url() {
    return this.command('/url');
  }

  /** @returns {Promise<string>} */
  title() {
    return this.command('/title');
  }

  /** @returns {Promise<string>} */
  source() {
    return this.command('/source');
  }

  /**
   * Runs `body` as the body of an async function in the page; its return value (JSON) comes back.
   * @param {string} body
   * @param {unknown[]} [args] available to the body as `args`
   */
  run(body, args = []) {
    const script = `const done = arguments[arguments.length - 1]; const args = Array.from(arguments).slice(0, -1);
      (async () => { ${body} })().then((value) => done({ ok: true, value }),
        (e) => done({ ok: false, error: e instanceof Error ? e.name + ': ' + e.message : String(e) }));`;
    return this.command('/execute/async', 'POST', { script, args }).then((/** @type {any} */ r) => {
      if (!r || r.ok !== true) throw new Error(`page script failed: ${r ? r.error : 'no result'}`);
      return r.value;
    });
  }

  /** @param {number} ms */
  setScriptTimeout(ms) {
    return this.command('/timeouts', 'POST', { script: ms });
  }

  /** @returns {Promise<Buffer>} PNG bytes */
  async screenshot() {
    return Buffer.from(await this.command('/screenshot'), 'base64');
  }

  /** Closes the window as a user would; the session ends with the last window. */
  closeWindow() {
    return this.command('/window', 'DELETE');
  }

  delete() {
    return call(`${this.base}/session/${this.id}`, 'DELETE');
  }
}

/**
 * @param {string} base
 * @param {Record<string, unknown>} capabilities
 */
export async function newSession(base, capabilities) {
  const value = await call(`${base}/session`, 'POST', { capabilities: { alwaysMatch: capabilities } });
  return new Session(base, value.sessionId);
}

/** @param {string} base */
export async function driverReady(base) {
  try {
    const value = await call(`${base}/status`, 'GET');
    return value.ready === true;
  } catch {
    return false;
  }
}
