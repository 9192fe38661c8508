// @ts-check
// Soak of the roast save path under faults: windows of two devices save roasts through the page's own modules
// (bundled from web/roast-log with rolldown, the real supabase-js client) while a side connection terminates
// crema-cloud's database backends and crema-cloud is killed and restarted on the same port. A failed save is
// retried or queued as the user's answer to the retry question decides; queues are synchronised when a device
// comes back online and from the sync button. Once every queue is drained the database is compared with what
// the clients believe: roasts lost, roasts stored twice, and stock against its movement rows.
// Started by run.sh, which owns the cluster; this script owns crema-cloud.
import { execFile, spawn } from 'node:child_process';
import { createHmac, randomUUID } from 'node:crypto';
import { closeSync, openSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { importBundled, webDir } from '../lib/bundle.mjs';

const run = promisify(execFile);
const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`save_soak: ${name} is not set (run bench/save_soak/run.sh)`);
  return value;
};
const PG_DIR = env('SOAK_PG_DIR');
const PG_PORT = env('SOAK_PG_PORT');
const SECRET_FILE = env('SOAK_SECRET_FILE');
const LOG_FILE = env('SOAK_LOG');
const CLOUD = join(env('SOAK_BIN'), 'crema-cloud');
const PSQL = join(process.env.PG_BIN ?? '/usr/lib/postgresql/15/bin', 'psql');
const DB = 'crema';
const SAVES = Number(process.env.SOAK_SAVES ?? 240);
const SEED = Number(process.env.SOAK_SEED ?? Date.now() % 1_000_000);
const USER = '00000000-0000-4000-8000-0000000050a7';
const COFFEES = 4;
const GREEN_KG = 1000;
const DEVICES = 2;
const WINDOWS_PER_DEVICE = 2;
const MAX_RETRIES = 3;
const REQUEST_TIMEOUT_MS = 10_000;

// ---- randomness (seeded, so a run can be repeated) ----

let state = SEED >>> 0 || 1;
function random() {
  state ^= state << 13;
  state ^= state >>> 17;
  state ^= state << 5;
  return (state >>> 0) / 2 ** 32;
}
const between = (low, high) => low + Math.floor(random() * (high - low + 1));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// ---- the page modules ----

function pageModules() {
  return importBundled(fileURLToPath(new URL('page-modules.ts', import.meta.url)));
}

const { createClient } = createRequire(join(webDir, 'package.json'))('@supabase/supabase-js');
// Node 20 has no WebSocket of its own; the client wants one though no channel is opened here.
const ws = createRequire(fileURLToPath(new URL('../../tests/package.json', import.meta.url)))('ws');

// ---- the database, as the superuser over the cluster's socket ----

/** @param {string} sql */
async function psql(sql) {
  const { stdout } = await run(PSQL, ['-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', '-h', PG_DIR, '-p', PG_PORT, '-U', 'postgres',
    '-d', DB, '-c', sql]);
  return stdout.trim();
}

async function seed() {
  const coffees = Array.from({ length: COFFEES }, (_, i) => `('${USER}', 'Soak coffee ${i + 1}', ${GREEN_KG}, 0)`).join(', ');
  await psql(`insert into auth.users (id, email) values ('${USER}', 'soak@test.local');
              insert into public.coffees (user_id, name, green_stock, roasted_stock) values ${coffees};
              insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_name, initial_quantity_kg, current_quantity_kg)
                select user_id, 'LOT261215-00' || row_number() over (order by name), id, name, ${GREEN_KG}, ${GREEN_KG}
                  from public.coffees where user_id = '${USER}'`);
  const rows = await psql(`select c.id || ' ' || l.id from public.coffees c join public.green_bean_lots l on l.coffee_id = c.id
                            where c.user_id = '${USER}' order by c.name`);
  return rows.split('\n').map((line) => {
    const [coffeeId, lotId] = line.split(' ');
    return { coffeeId, lotId };
  });
}

// ---- crema-cloud, killed and restarted on the same port ----

const faults = { terminated: 0, midTransaction: 0, restarts: 0, failedStarts: 0, offlinePeriods: 0 };
const cloud = { /** @type {import('node:child_process').ChildProcess | null} */ child: null, port: 0 };

async function startCloudOnce() {
  const before = readFileSync(LOG_FILE, 'utf8').length;
  const fd = openSync(LOG_FILE, 'a');
  const child = spawn(CLOUD, ['--db', `host=127.0.0.1 port=${PG_PORT} user=authenticator dbname=${DB}`, '--jwt-secret-file', SECRET_FILE,
    '--listen', '127.0.0.1', '--port', String(cloud.port), '--pool-size', '4',
    ...['--limit-signins', '--limit-signups', '--limit-mails', '--limit-api'].flatMap((flag) => [flag, '1000000'])],
  { stdio: ['ignore', 'ignore', fd] });
  closeSync(fd);
  for (let i = 0; i < 200; i++) {
    const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(readFileSync(LOG_FILE, 'utf8').slice(before));
    if (match) {
      cloud.child = child;
      cloud.port = Number(match[1]);
      return true;
    }
    if (child.exitCode !== null || child.signalCode !== null) return false;
    await sleep(50);
  }
  child.kill('SIGKILL');
  return false;
}

// The terminator may take the start-up connection too; a supervisor would start the service again.
async function startCloud() {
  for (let attempt = 0; attempt < 10; attempt++) {
    if (await startCloudOnce()) return;
    faults.failedStarts += 1;
    await sleep(200);
  }
  throw new Error(`crema-cloud did not start:\n${readFileSync(LOG_FILE, 'utf8').slice(-3000)}`);
}

async function killCloud() {
  const child = cloud.child;
  cloud.child = null;
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGKILL');
  await exited;
}

process.on('exit', () => cloud.child?.kill('SIGKILL'));

// ---- the client side ----

/** @param {object} claims */
function signed(claims) {
  const secret = readFileSync(SECRET_FILE, 'utf8').trim();
  const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const input = `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64(claims)}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}

const inAnHour = () => Math.floor(Date.now() / 1000) + 3600;
const userToken = () => signed({ sub: USER, role: 'authenticated', aud: 'authenticated', exp: inAnHour() });
const anonKey = () => signed({ role: 'anon', iss: 'crema-cloud', exp: inAnHour() });

// A browser gives up on a dead connection eventually; so does this client.
const patientFetch = (input, init = {}) => fetch(input, { ...init, signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS) });

function cloudClient() {
  return createClient(`http://127.0.0.1:${cloud.port}`, anonKey(), {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { headers: { Authorization: `Bearer ${userToken()}` }, fetch: patientFetch },
    realtime: { transport: ws },
  });
}

function finishedRoast(clientUuid) {
  const start = Date.now();
  const curve = Array.from({ length: 60 }, (_, i) => ({
    time: i * 10, bt: 100 + i * 1.8, et: 200 + i, btRor: 10, etRor: 5, power: null, airflow: null, drumSpeed: null, gas: null,
    timestamp: new Date(start + i * 10_000).toISOString(),
  }));
  return { curve, gaps: [], gapCount: 0, gapSeconds: 0, clientUuid, manualEntry: false, wentOffline: false, elapsedSeconds: 590 };
}

const stats = { saved: 0, queuedOffline: 0, queuedAfterFailure: 0, retries: 0, kept: 0, syncRuns: 0, syncErrors: 0, syncSkipped: 0 };
/** @type {Map<string, 'saved' | 'queued' | 'kept'>} */
const believed = new Map();
let nextRoast = 0;

function makeWindow(page, device, client) {
  const t = page.roastLogTexts('ko');
  let retryAnswer = false;
  const saver = page.createRoastSaver({
    client,
    storage: device.storage,
    now: () => new Date(),
    online: () => device.online,
    userId: async () => USER,
    confirm: async () => retryAnswer,
    t,
    uuid: randomUUID,
    backup: async () => {},
  });
  const offlineSync = page.createOfflineSync({ client, storage: device.storage, nowMs: () => Date.now(), t });

  async function sync() {
    const report = await offlineSync.sync();
    if (report.kind === 'skipped') stats.syncSkipped += 1;
    else stats.syncRuns += 1;
    if (report.kind === 'error') stats.syncErrors += 1;
    return report;
  }

  // One roast, saved as the End dialog saves it: a failure asks whether to try again, and "cancel" queues it.
  async function saveOne(index) {
    const clientUuid = randomUUID();
    const { coffeeId, lotId } = device.coffees[index % device.coffees.length];
    const input = between(200, 1200);
    const request = {
      roast: finishedRoast(clientUuid),
      form: { logName: `soak-${String(index).padStart(4, '0')}`, beanName: '', beanTyped: false, beanId: null, coffeeId,
        lotId: random() < 0.5 ? lotId : null, inputAmount: String(input), outputAmount: String(Math.round(input * 0.85)), unit: 'g',
        notes: '' },
      events: [{ time: 0, label: 'Charge', color: '#22c55e' }],
      firstCrackTime: 420,
      profile: { name: 'Soak', btEnabled: true, btUnit: '°C' },
      machineId: 'soak',
    };
    for (let attempt = 0; ; attempt++) {
      retryAnswer = attempt < MAX_RETRIES && random() < 0.6;
      const online = device.online;
      const outcome = await saver.save(request);
      if (outcome.kind === 'saved') {
        stats.saved += 1;
        believed.set(clientUuid, 'saved');
        return;
      }
      if (outcome.kind === 'queued') {
        if (online) stats.queuedAfterFailure += 1;
        else stats.queuedOffline += 1;
        believed.set(clientUuid, 'queued');
        return;
      }
      if (outcome.kind === 'kept' && outcome.notice === null) {
        stats.retries += 1;
        await sleep(between(50, 400));
        continue;
      }
      // Kept with a notice: the roast stays on screen and the user gives up on it; not counted as saved.
      stats.kept += 1;
      believed.set(clientUuid, 'kept');
      return;
    }
  }

  async function work() {
    while (nextRoast < SAVES) {
      await saveOne(nextRoast++);
      if (device.online && device.pending() > 0 && random() < 0.25) await sync();
      await sleep(between(0, 40));
    }
  }

  return { sync, work, syncing: () => offlineSync.isRunning() };
}

function makeDevice(page, coffees) {
  const storage = new page.FakeStorage();
  const device = {
    storage,
    coffees,
    online: true,
    windows: /** @type {ReturnType<typeof makeWindow>[]} */ ([]),
    pending: () => page.readQueue(storage).length,
  };
  return device;
}

// ---- the faults ----

// Mostly backends inside a statement or transaction, now and then an idle pooled one.
async function terminateBackends(stop) {
  while (!stop.done) {
    await sleep(between(20, 150));
    const idleToo = random() < 0.1;
    try {
      const killed = await psql(`select count(*) filter (where state <> 'idle') || ' ' || count(*)
                                   from (select state, pg_terminate_backend(pid) from pg_stat_activity
                                          where datname = '${DB}' and usename = 'authenticator' and pid <> pg_backend_pid()
                                            and (state <> 'idle' or ${idleToo})) terminated`);
      const [busy, all] = killed.split(' ').map(Number);
      faults.midTransaction += busy;
      faults.terminated += all;
    } catch {
      // The side connection itself may race a restart; the next round tries again.
    }
  }
}

// Faults are spread over the saves rather than over time, so a fast run meets as many as a slow one.
async function untilRoast(index, stop) {
  while (!stop.done && nextRoast < index) await sleep(20);
  if (!stop.done) await sleep(between(0, 300));
  return !stop.done;
}

async function restartCloud(stop) {
  let at = 0;
  while (await untilRoast((at += between(15, 35)), stop)) {
    await killCloud();
    await sleep(between(100, 1000));
    try {
      await startCloud();
    } catch (error) {
      stop.failure = error;
      return;
    }
    faults.restarts += 1;
  }
}

// A device drops off the network now and then; back online, each window with data pending synchronises.
async function flapNetwork(device, stop) {
  let at = 0;
  while (await untilRoast((at += between(20, 50)), stop)) {
    // Preferably while a synchronisation is on its way, the moment another window's save lands in the queue.
    for (let i = 0; i < 100 && !device.windows.some((window) => window.syncing()); i++) await sleep(20);
    device.online = false;
    faults.offlinePeriods += 1;
    const back = nextRoast + between(3, 10);
    while (!stop.done && nextRoast < back) await sleep(10);
    device.online = true;
    if (device.pending() > 0) await Promise.all(device.windows.map((window) => window.sync()));
  }
}

// ---- the count ----

async function drain(devices) {
  for (const device of devices) {
    for (let round = 0; round < 20 && device.pending() > 0; round++) {
      const report = await device.windows[0].sync();
      if (report.kind !== 'done' || report.pending > 0) await sleep(500);
    }
  }
}

async function verdict(devices) {
  const stored = new Map(
    (await psql(`select client_uuid || ' ' || count(*) from public.roasting_logs where user_id = '${USER}' group by client_uuid`))
      .split('\n').filter(Boolean).map((line) => {
        const [uuid, count] = line.split(' ');
        return [uuid, Number(count)];
      }),
  );
  let lost = 0;
  let duplicated = 0;
  for (const [uuid, belief] of believed) {
    const rows = stored.get(uuid) ?? 0;
    if (belief !== 'kept' && rows === 0) lost += 1;
    if (rows > 1) duplicated += 1;
  }
  // A roast's stock moves once: one pair of movement rows per stored roast with a coffee and both weights.
  const movementPairs = Number(await psql(`
    select count(*) from public.roasting_logs l
     where l.user_id = '${USER}' and l.coffee_id is not null and l.input_amount is not null and l.output_amount is not null
       and (select count(*) from public.stock_transactions t
             where t.coffee_id = l.coffee_id and t.notes in ('로스팅 사용: ' || l.log_name, '로스팅 생산: ' || l.log_name)) <> 2`));
  const stockMismatches = Number(await psql(`
    select (select count(*) from public.coffees c
             where c.user_id = '${USER}'
               and (c.green_stock <> ${GREEN_KG} + coalesce((select sum(quantity) from public.stock_transactions t
                                                              where t.coffee_id = c.id and t.stock_type = 'green'), 0)
                 or c.roasted_stock <> coalesce((select sum(quantity) from public.stock_transactions t
                                                  where t.coffee_id = c.id and t.stock_type = 'roasted'), 0)))
         + (select count(*) from public.green_bean_lots g
             where g.user_id = '${USER}'
               and g.current_quantity_kg <> g.initial_quantity_kg - coalesce((select sum(quantity_kg) from public.green_bean_transactions x
                                                                             where x.lot_id = g.id and x.transaction_type = 'out'), 0))`));
  const leftQueued = devices.reduce((sum, device) => sum + device.pending(), 0);
  return { lost, duplicated, movementPairs, stockMismatches, leftQueued, rows: [...stored.values()].reduce((a, b) => a + b, 0) };
}

// ---- the run ----

async function main() {
  const started = Date.now();
  const page = await pageModules();
  const coffees = await seed();
  await startCloud();
  const devices = Array.from({ length: DEVICES }, () => makeDevice(page, coffees));
  for (const device of devices) {
    // Windows of one device share its storage, each with its own client, as tabs of one browser profile do.
    device.windows = Array.from({ length: WINDOWS_PER_DEVICE }, () => makeWindow(page, device, cloudClient()));
  }
  /** @type {{ done: boolean, failure?: unknown }} */
  const stop = { done: false };
  const faultRuns = [terminateBackends(stop), restartCloud(stop), ...devices.map((device) => flapNetwork(device, stop))];
  await Promise.all(devices.flatMap((device) => device.windows.map((window) => window.work())));
  stop.done = true;
  await Promise.all(faultRuns);
  if (stop.failure) throw stop.failure;
  if (!cloud.child) await startCloud();
  for (const device of devices) device.online = true;
  await drain(devices);
  const result = await verdict(devices);
  await killCloud();

  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`# ${SAVES} roasts saved from ${DEVICES * WINDOWS_PER_DEVICE} windows on ${DEVICES} devices against ${COFFEES} coffees with lots`
    + ` in ${seconds} s (seed ${SEED}): saved ${stats.saved}, queued offline ${stats.queuedOffline}, queued after a failed save`
    + ` ${stats.queuedAfterFailure}, retried ${stats.retries}, kept on screen ${stats.kept}; ${result.rows} rows stored`);
  console.log(`# faults: ${faults.terminated} backends terminated (${faults.midTransaction} not idle), ${faults.restarts} crema-cloud`
    + ` restarts (${faults.failedStarts} starts lost their database connection), ${faults.offlinePeriods} offline periods; sync runs ${stats.syncRuns} (${stats.syncErrors} errors,`
    + ` ${stats.syncSkipped} skipped by the lock); left queued after draining: ${result.leftQueued}`);
  console.log(`bench save_soak_lost: ${result.lost} (goal = 0)`);
  console.log(`bench save_soak_duplicated: ${result.duplicated} (goal = 0)`);
  console.log(`# stock mismatches: ${result.stockMismatches}`);
  console.log(`# roasts whose stock did not move exactly once: ${result.movementPairs}`);
}

main().catch(async (error) => {
  console.error(`save_soak: ${error instanceof Error ? error.stack : error}`);
  await killCloud();
  process.exit(1);
});
