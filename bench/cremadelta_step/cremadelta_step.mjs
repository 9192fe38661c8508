// @ts-check
// Benchmark: one cremaDelta step (one second of the live screen: two readings pushed, then the computation with
// the live Δ series, the usual-range band and the First Crack estimate) after an hour of readings (7,200 at
// 2 Hz), as a ratio to the same step after 10 readings, timed in the same run in alternating rounds. Each step is
// timed alone and the median taken, so a garbage collection landing in one case does not decide the figure.
// The page's TypeScript is bundled for Node with rolldown, the bundler installed with Vite.
import { join } from 'node:path';

import { importBundled, webDir } from '../lib/bundle.mjs';
import { figure, median } from '../lib/stats.mjs';

const ROUNDS = 20;
// 100 s of readings: the short case stays inside the two-minute window it started with.
const STEPS = 100;
const LONG = 7200;
const SHORT = 10;

async function loadIndicator() {
  return importBundled(join(webDir, 'roasting/crema-delta/index.ts'), {
    // The page's cloud client is loaded only when no loader is given; the bench gives one.
    external: [/frame\/cloud/],
  });
}

// One roast curve as roaster-sim's model draws it, long enough to be looped for an hour.
function reading(i) {
  const t = (i / 2) % 600;
  const bt = 250 - 225 * Math.exp(-t / 340) + 175 * Math.exp(-t / 35);
  const et = 230 - 45 * (1 - Math.exp(-t / 8)) * Math.exp(-t / 100) + 30 * (1 - Math.exp(-t / 240));
  return { bt: bt + ((i * 7919) % 13) / 100, et };
}

// Ten past roasts, so the step also reads the band and the First Crack model.
function pastRoasts() {
  return Array.from({ length: 10 }, (_, k) => {
    const curve = [];
    for (let t = 0; t < 560; t++) {
      const bt = 250 - 225 * Math.exp(-t / (320 + 4 * k)) + 175 * Math.exp(-t / 35);
      const et = 230 - 45 * (1 - Math.exp(-t / 8)) * Math.exp(-t / 100) + 30 * (1 - Math.exp(-t / 240)) + k;
      curve.push({ time: t, bt, et });
    }
    const at = (temp) => curve.find((s) => s.time > 120 && s.bt >= temp)?.time ?? 500;
    return {
      id: `log-${k}`,
      log_name: 'Bench',
      created_at: new Date(2026, 0, 1 + k).toISOString(),
      machine: 'Bench',
      input_amount: 2000,
      temperature_data: curve,
      events: [
        { time: at(150), label: 'Dry End', color: '#eab308' },
        { time: at(196), label: 'First Crack', color: '#f59e0b' },
      ],
    };
  });
}

// Shared by every indicator, so the profile is built once and the rounds allocate little.
const cache = new Map();
const store = {
  getItem: (k) => cache.get(k) ?? null,
  setItem: (k, v) => void cache.set(k, v),
  removeItem: (k) => void cache.delete(k),
};

async function indicatorWithHistory(mod, samples) {
  let now = 0;
  const rows = pastRoasts();
  const indicator = new mod.CremaDeltaIndicator({
    clock: { now: () => now },
    timers: { setTimeout: () => 0, clearTimeout: () => {} },
    store,
    loader: {
      recentLogs: async () => rows,
      curves: async () => rows,
      countSince: async () => 1,
    },
    phase: () => ({ dryEndTime: 200, firstCrackTime: null }),
  });
  const request = { logName: 'Bench', machineName: 'Bench', machineId: null, chargeWeightG: 2000, userId: 'u' };
  await indicator.requestProfile(request);
  const view = { roasting: true, monitoring: false, charged: true, elapsedSeconds: 0, bt: 0, et: 0 };
  let i = 0;
  const push = () => {
    now += 500;
    const { bt, et } = reading(i++);
    view.elapsedSeconds = Math.floor(now / 1000);
    indicator.onTemperatures(bt, et, view);
  };
  for (let k = 0; k < samples; k++) {
    push();
    if (now % 1000 === 0) indicator.step(now);
  }
  if (now % 1000 !== 0) push();
  const step = () => {
    push();
    push();
    indicator.step(now);
  };
  return { step, indicator };
}

// Nanoseconds of each of STEPS steps.
function timeSteps(step, into) {
  for (let k = 0; k < STEPS; k++) {
    const start = process.hrtime.bigint();
    step();
    into.push(Number(process.hrtime.bigint() - start));
  }
}

const mod = await loadIndicator();
const long = await indicatorWithHistory(mod, LONG);
const short = await indicatorWithHistory(mod, SHORT);
if (!long.indicator.getSnapshot().profile.profile) throw new Error('the bench profile was not built');
// Warm both paths before timing.
timeSteps(long.step, []);
timeSteps(short.step, []);
const longTimes = [];
const shortTimes = [];
for (let round = 0; round < ROUNDS; round++) {
  // Each round restarts from the stated history so the short case stays short; the order alternates.
  const a = await indicatorWithHistory(mod, LONG);
  const b = await indicatorWithHistory(mod, SHORT);
  if (round % 2) {
    timeSteps(a.step, longTimes);
    timeSteps(b.step, shortTimes);
  } else {
    timeSteps(b.step, shortTimes);
    timeSteps(a.step, longTimes);
  }
}
console.log(
  `# cremadelta_step: ${median(longTimes).toFixed(0)} ns with an hour of history, ` +
    `${median(shortTimes).toFixed(0)} ns with 10 readings (median of ${ROUNDS} × ${STEPS} steps)`,
);
figure('cremadelta_step', median(longTimes) / median(shortTimes), 'ratio', '<=', '1.5');
