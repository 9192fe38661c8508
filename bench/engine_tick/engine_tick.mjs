// @ts-check
// Benchmark: one tick of the roast session engine (a reading in, then the tick: RoR look-back, smoothing, trend,
// sample append, mirrors, listeners) on a one-hour curve (7,200 samples), as a ratio to the same tick on a
// 10-sample curve, in alternating rounds. The engine's TypeScript is bundled with the page's own bundler
// (rolldown from web/node_modules) into a temporary file and run under Node with a stepped clock.
import { join } from 'node:path';

import { importBundled, webDir } from '../lib/bundle.mjs';
import { figure, median } from '../lib/stats.mjs';

const LONG_SAMPLES = 7200;
const SHORT_SAMPLES = 10;
const BATCH = 20;
const ROUNDS = 300;
const TICK_MS = 500;

async function loadEngine() {
  return importBundled(join(webDir, 'roasting/session/index.ts'));
}

// Timers that fire only when stepped, synchronously, in due order.
class SteppedTime {
  current = 1_700_000_000_000;
  order = 0;
  /** @type {Map<number, { at: number, order: number, callback: () => void }>} */
  pending = new Map();

  now() {
    return this.current;
  }

  /** @param {() => void} callback @param {number} ms */
  setTimeout(callback, ms) {
    const id = ++this.order;
    this.pending.set(id, { at: this.current + ms, order: id, callback });
    return id;
  }

  /** @param {unknown} id */
  clearTimeout(id) {
    this.pending.delete(/** @type {number} */ (id));
  }

  /** @param {number} ms */
  advance(ms) {
    const end = this.current + ms;
    for (;;) {
      let due = null;
      for (const [id, p] of this.pending) {
        if (p.at <= end && (!due || p.at < due[1].at || (p.at === due[1].at && p.order < due[1].order))) due = [id, p];
      }
      if (!due) break;
      this.pending.delete(due[0]);
      this.current = due[1].at;
      due[1].callback();
    }
    this.current = end;
  }
}

function memoryStore() {
  const values = new Map();
  return {
    /** @param {string} k */ getItem: (k) => values.get(k) ?? null,
    /** @param {string} k @param {string} v */ setItem: (k, v) => void values.set(k, v),
    /** @param {string} k */ removeItem: (k) => void values.delete(k),
  };
}

/** @param {any} engine @param {number} samples */
function roastWithCurve(engine, samples) {
  const time = new SteppedTime();
  const local = memoryStore();
  // The snapshot is written every 10 s, not per tick; it is left out of the tick's figure.
  local.setItem('autoSaveEnabled', 'false');
  const session = new engine.RoastSession({
    clock: time,
    timers: time,
    local,
    session: memoryStore(),
    random: Math.random,
    uuid: () => 'bench',
    wakeLock: { request() {}, release() {} },
    connections: { serialConnected: () => false, bridgeConnected: () => false },
    log() {},
  });
  session.addListener({ onTick() {} });
  const source = session.attach('phidget');
  let bt = 150;
  const tick = () => {
    bt += 0.1;
    source.push({ bt, et: bt + 30, btRor: 0, etRor: 0, timestamp: time.now() });
    time.advance(TICK_MS);
  };
  source.push({ bt, et: bt + 30, btRor: 0, etRor: 0, timestamp: time.now() });
  session.start();
  session.charge();
  while (session.getSnapshot().curve.length < samples) tick();
  return { session, tick };
}

/** @param {() => void} tick */
function timeBatch(tick) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < BATCH; i++) tick();
  return Number(process.hrtime.bigint() - start) / BATCH;
}

async function main() {
  const engine = await loadEngine();
  const long = roastWithCurve(engine, LONG_SAMPLES);
  /** @type {number[]} */
  const longNs = [];
  /** @type {number[]} */
  const shortNs = [];
  // Round 0 warms the code paths up and is not counted.
  for (let round = 0; round <= ROUNDS; round++) {
    const short = roastWithCurve(engine, SHORT_SAMPLES);
    const s = timeBatch(short.tick);
    short.session.dispose();
    const l = timeBatch(long.tick);
    if (round === 0) continue;
    shortNs.push(s);
    longNs.push(l);
  }
  const samples = long.session.getSnapshot().curve.length;
  long.session.dispose();
  console.log(`# engine_tick: median ${(median(longNs) / 1000).toFixed(2)} µs per tick at ${LONG_SAMPLES}–${samples} samples, ` +
    `${(median(shortNs) / 1000).toFixed(2)} µs at ${SHORT_SAMPLES}–${SHORT_SAMPLES + BATCH}`);
  figure('engine_tick', median(longNs) / median(shortNs), 'x', '<=', '1.5');
}

await main();
