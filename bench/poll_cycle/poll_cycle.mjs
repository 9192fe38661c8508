// @ts-check
// Benchmark: one poll cycle of the page's serial link (BT and ET, int, 9600 baud, roaster-sim turnaround 5 ms),
// timed in the page from the cycle's start to the emission of its reading, as a ratio to two
// invoke('serial_transfer') calls with the same requests made from the same page in the same run (alternating
// rounds). A second figure checks that a lost reply costs one per-read time-out and no skipped or doubled reading.

import { openWindow } from '../../tests/desktop/lib/desktop.mjs';
import { readRequest } from '../../tests/desktop/lib/modbus.mjs';
import { startDisplay } from '../../tests/desktop/lib/display.mjs';
import { sleep } from '../../tests/lib/processes.mjs';
import { startRoasterSim } from '../../tests/lib/roaster-sim.mjs';
import { bench, openRoasterBench, readingsAtLeast } from '../../tests/desktop/lib/roaster-bench.mjs';
import { figure, median } from '../lib/stats.mjs';

const ROUNDS = 8;
const PER_ROUND = 25;
const SAMPLING_MS = 100;
// What the page allows one int read at 9600 baud.
const READ_TIMEOUT_MS = 100;
const DROPS = 7;
const REQUESTS = [readRequest(1, 3, 0, 1), readRequest(1, 3, 1, 1)];

// Stops polling, lets the cycle on the line finish, then times pairs of transfers exactly as the cycle makes them.
const TIME_TRANSFER_PAIRS = `
  const [requests, count, timeoutMs, settleMs] = args;
  const bench = window.__cremaRoasterBench;
  bench.stop();
  await new Promise((resolve) => setTimeout(resolve, settleMs));
  const host = window.__DESKTOP_HOST__;
  const pairs = [];
  let missed = 0;
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    let whole = true;
    for (const request of requests) {
      const reply = await host.invoke('serial_transfer', { request, expectedLen: 7, timeoutMs });
      whole &&= reply.length === 7;
    }
    // A reply that missed its time-out (a starved machine) would time the time-out, not the exchange.
    if (whole) pairs.push(performance.now() - start);
    else missed++;
  }
  bench.clearReadings();
  bench.start();
  return { pairs, missed };`;

/** The mean of the middle 80 %: the page clock ticks in whole milliseconds, so a plain median is too coarse. */
function trimmedMean(/** @type {number[]} */ values) {
  const sorted = [...values].sort((a, b) => a - b);
  const cut = Math.floor(sorted.length / 10);
  const kept = sorted.slice(cut, sorted.length - cut);
  return kept.reduce((sum, v) => sum + v, 0) / kept.length;
}

/**
 * @param {import('../../tests/desktop/lib/webdriver.mjs').Session} session
 */
async function measureRatio(session) {
  /** @type {number[]} */
  const cycles = [];
  /** @type {number[]} */
  const pairs = [];
  let missed = 0;
  // Round 0 warms up the page (code paths, first renders) and is not counted.
  for (let round = 0; round <= ROUNDS; round++) {
    // The first reading after a (re)start is left out: its cycle may have met the end of a transfer run.
    const readings = await readingsAtLeast(session, PER_ROUND + 1, 60_000);
    const timed = await session.run(TIME_TRANSFER_PAIRS, [REQUESTS, PER_ROUND, READ_TIMEOUT_MS, 300]);
    if (round === 0) continue;
    cycles.push(...readings.slice(1, PER_ROUND + 1).map((/** @type {{ cycleMs: number }} */ r) => r.cycleMs));
    pairs.push(...timed.pairs);
    missed += timed.missed;
  }
  return { cycles, pairs, missed };
}

// Ends polling right after the next reading, before the next cycle can start (its timer is due later than ours).
const STOP_AFTER_NEXT_READING = `
  const bench = window.__cremaRoasterBench;
  const before = bench.readings().length;
  while (bench.readings().length === before) await new Promise((resolve) => setTimeout(resolve, 0));
  bench.stop();
  return bench.readings();`;

const STOP_AND_CLEAR = `
  const bench = window.__cremaRoasterBench;
  bench.stop();
  await new Promise((resolve) => setTimeout(resolve, args[0]));
  bench.clearReadings();`;

/**
 * Drops one reply now and then during a run of cycles, and holds the readings against the cycles the simulator
 * saw: each cycle asks for BT (register 0, again on a retry) and then ET (register 1, likewise), so every run of
 * BT requests starts one cycle, whatever the retries.
 * @param {import('../../tests/desktop/lib/webdriver.mjs').Session} session
 * @param {Awaited<ReturnType<typeof startRoasterSim>>} sim
 */
async function measureDrops(session, sim) {
  await session.run(STOP_AND_CLEAR, [300]);
  const from = sim.stderr.lines.length;
  await bench(session, 'start');
  for (let i = 0; i < DROPS; i++) {
    await sleep(1000);
    await sim.command('drop 1');
  }
  await sleep(1000);
  /** @type {{ cycleMs: number }[]} */
  const readings = await session.run(STOP_AFTER_NEXT_READING);
  await sleep(300);
  const requests = sim.stderr.lines.slice(from).filter((line) => / request slave /.test(line));
  // Cycle number of every request, and the cycles in which a request went unanswered.
  let cycle = -1;
  /** @type {Set<number>} */
  const met = new Set();
  let previous = -1;
  for (const line of requests) {
    const register = Number(/ address (\d+) /.exec(line)?.[1]);
    if (register === 0 && previous !== 0) cycle++;
    if (/: 0 reply bytes$/.test(line)) met.add(cycle);
    previous = register;
  }
  const cycles = cycle + 1;
  const times = readings.map((r) => r.cycleMs);
  // Readings and cycles pair up one to one only when none was skipped or doubled; else the slowest stand in.
  const aligned = cycles === readings.length;
  return {
    dropped: aligned ? times.filter((_, i) => met.has(i)) : [...times].sort((x, y) => y - x).slice(0, met.size),
    normal: median(aligned ? times.filter((_, i) => !met.has(i)) : times),
    readings: readings.length,
    requests: requests.length,
    skipped: Math.max(0, cycles - readings.length),
    doubled: Math.max(0, readings.length - cycles),
  };
}

async function main() {
  const display = await startDisplay();
  /** @type {Awaited<ReturnType<typeof startRoasterSim>> | undefined} */
  let sim;
  /** @type {Awaited<ReturnType<typeof openWindow>> | undefined} */
  let win;
  try {
    sim = await startRoasterSim(['--baud', '9600', '--turnaround-ms', '5', '--slave', '1', '--verbose']);
    await sim.command('set bt 187.4');
    await sim.command('set et 215.2');
    win = await openWindow({ display: display.display, env: { CREMA_TEST_SERIAL_PORTS: `${sim.pty}=Roaster Sim` } });
    await win.session.setScriptTimeout(600_000);
    await openRoasterBench(win.session);
    const port = `${sim.pty} (Roaster Sim)`;
    const linked = await bench(win.session, 'connect', { port, baudRate: 9600, samplingInterval: SAMPLING_MS });
    if (!linked) throw new Error(`the page could not connect to ${port}`);

    const { cycles, pairs, missed } = await measureRatio(win.session);
    const [cycleMean, pairMean] = [trimmedMean(cycles), trimmedMean(pairs)];
    figure('poll_cycle', cycleMean / pairMean, 'x', '<=', '1.20');
    console.log(
      `# poll_cycle: cycle ${cycleMean.toFixed(2)} ms (p50 ${median(cycles).toFixed(1)}), two serial_transfer` +
        ` ${pairMean.toFixed(2)} ms (p50 ${median(pairs).toFixed(1)}); trimmed means of ${cycles.length} cycles and` +
        ` ${pairs.length} pairs (${missed} left out for a missed reply), ${ROUNDS} alternating rounds`,
    );

    const drop = await measureDrops(win.session, sim);
    if (drop.dropped.length === 0) throw new Error(`no reply was dropped: ${JSON.stringify(drop)}`);
    figure('poll_cycle_drop', (median(drop.dropped) - drop.normal) / READ_TIMEOUT_MS, 'x', '<=', '1.20');
    console.log(
      `# poll_cycle_drop: the ${drop.dropped.length} cycles that met a dropped reply took ${drop.dropped.join(', ')} ms` +
        ` against a median of ${drop.normal} ms for the others; the per-read time-out is ${READ_TIMEOUT_MS} ms;` +
        ` ${drop.readings} readings, ${drop.requests} requests; ${drop.skipped} skipped, ${drop.doubled} doubled`,
    );
    if (drop.skipped > 0 || drop.doubled > 0) console.error('bench: poll_cycle_drop: readings were skipped or doubled');
  } finally {
    await win?.close();
    await sim?.stop();
    await display.stop();
  }
}

await main();
