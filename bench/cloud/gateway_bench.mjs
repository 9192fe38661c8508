// @ts-check
// crema-cloud throughput and latency, each as a ratio to a baseline measured in the same run:
//   rest_get_10 / rest_get_50  single-row GET by id with a user token (row policies on), wrk with keep-alive,
//                              against pgbench -M prepared replaying the gateway's own transaction (the statements
//                              are read from the server log of one real request: begin, settings, statement, commit)
//                              at the same client count. The gateway sends that transaction as one pipelined round
//                              trip; a `#` line also compares it with pgbench replaying it pipelined the same way.
//   rest_get_p95_50            p95 latency of the same pair at 50 clients;
//   rest_jwt_rotation          a different valid token on every request against the same-token figure (the mean
//                              of same-token runs just before and after), with rest_jwt_rotation_failures.
// Everything runs on loopback and on a throwaway cluster that is removed at the end.
import { execFileSync } from 'node:child_process';
import { createHmac, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startCloud } from '../../tests/lib/cloud.mjs';
import { PG_BIN, psql, startCluster } from '../../tests/lib/cluster.mjs';
import { buildDir, repoRoot } from '../../tests/lib/paths.mjs';
import { figure, percentile } from '../lib/stats.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = buildDir();
const POOL = Number(process.env.CREMA_BENCH_POOL ?? 4);
const WARM_S = Number(process.env.CREMA_BENCH_WARM_S ?? 5);
const RUN_S = Number(process.env.CREMA_BENCH_RUN_S ?? 20);
const THREADS = 2;
const USER = '00000000-0000-4000-8000-00000000000a';
const ROW_ID = 500;
const DB = 'bench';

/** @param {object} claims @param {string} secret */
function sign(claims, secret) {
  const input = `${Buffer.from('{"alg":"HS256","typ":"JWT"}').toString('base64url')}.${Buffer.from(JSON.stringify(claims)).toString('base64url')}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}

// The transaction of one real request, as PostgreSQL logged it, turned into a pgbench script with variables.
/** @param {string} serverLog */
function replayScript(serverLog) {
  const executed = [...readFileSync(serverLog, 'utf8').matchAll(/execute crema_\d+: (.+)$/gm)].map((m) => m[1]);
  const begin = executed.lastIndexOf('begin read only');
  const [claims, statement, commit] = executed.slice(begin + 1, begin + 4);
  if (begin < 0 || !claims?.includes('set_config') || !statement?.includes('proto_bench') || commit !== 'commit')
    throw new Error(`could not find the gateway's transaction in ${serverLog}`);
  const lines = ['begin read only;', `${claims.replace('$1', ':role').replace('$2', ':claims')};`,
    `${statement.replace('$1', ':id')};`, 'commit;'];
  return { plain: [...lines, ''].join('\n'), pipelined: ['\\startpipeline', ...lines, '\\endpipeline', ''].join('\n') };
}

/** @param {{dir: string, port: number, script: string, clients: number, seconds: number, claims: string, logPrefix?: string}} o */
function pgbench(o) {
  const args = ['-n', '-M', 'prepared', '-f', o.script, '-c', String(o.clients), '-j', String(THREADS), '-T',
    String(o.seconds), '-D', 'role=authenticated', '-D', `claims=${o.claims}`, '-D', `id=${ROW_ID}`, '-h', o.dir,
    '-p', String(o.port), '-U', 'authenticator', ...(o.logPrefix ? ['-l', `--log-prefix=${o.logPrefix}`] : []), DB];
  const out = execFileSync(join(PG_BIN, 'pgbench'), args, { encoding: 'utf8', cwd: o.dir, stdio: ['ignore', 'pipe', 'pipe'] });
  const tps = Number(/tps = ([\d.]+)/.exec(out)?.[1]);
  const failed = Number(/number of failed transactions: (\d+)/.exec(out)?.[1] ?? 0);
  if (!(tps > 0) || failed > 0) throw new Error(`pgbench failed:\n${out}`);
  let p95 = NaN;
  if (o.logPrefix) {
    const folder = dirname(o.logPrefix);
    const latencies = readdirSync(folder).filter((f) => f.startsWith(`${o.logPrefix.slice(folder.length + 1)}.`))
      .flatMap((f) => readFileSync(join(folder, f), 'utf8').trim().split('\n').map((line) => Number(line.split(' ')[2])));
    p95 = percentile(latencies, 0.95) / 1000;
  }
  return { tps, p95 };
}

/** @param {{url: string, path: string, apikey: string, tokens: string, clients: number, seconds: number}} o */
function wrk(o) {
  const out = execFileSync('wrk', [`-t${THREADS}`, `-c${o.clients}`, `-d${o.seconds}s`, '--timeout', '10s', '-s',
    join(here, 'get.lua'), `${o.url}${o.path}`], {
    encoding: 'utf8',
    env: { ...process.env, BENCH_APIKEY: o.apikey, BENCH_PATH: o.path, BENCH_TOKENS: o.tokens, BENCH_THREADS: String(THREADS) },
  });
  const line = /WRK (\{.*\})/.exec(out);
  if (!line) throw new Error(`wrk printed no summary:\n${out}`);
  const r = JSON.parse(line[1]);
  return {
    rps: r.requests / (r.duration_us / 1e6),
    p95: r.p95_us / 1000,
    failures: r.connect + r.read + r.write + r.status + r.timeout,
    requests: r.requests,
  };
}

async function main() {
  if (!existsSync(join(build, 'bin/crema-cloud'))) throw new Error(`no crema-cloud in ${build}/bin`);
  const cache = readFileSync(join(build, 'CMakeCache.txt'), 'utf8');
  const buildType = /CMAKE_BUILD_TYPE:STRING=(.*)/.exec(cache)?.[1] || 'none';
  const sanitized = /CREMA_SANITIZE:BOOL=ON/.test(cache);
  const cluster = await startCluster({ name: DB, fixture: join(repoRoot, 'tests/protocol/fixture.sql') });
  const { dir, port } = cluster.db;
  /** @type {import('../../tests/lib/cloud.mjs').Cloud | undefined} */
  let gateway;
  try {
    psql(cluster.db, DB, `insert into proto_bench (id, user_id, payload)
      select i, '${USER}', repeat('x', 64) from generate_series(1, 1000) i;
      analyze proto_bench;
      alter database ${DB} set log_statement = 'all';`);

    const secret = randomBytes(32).toString('hex');
    writeFileSync(join(dir, 'jwt-secret'), `${secret}\n`, { mode: 0o600 });
    const now = Math.floor(Date.now() / 1000);
    const apikey = sign({ role: 'anon', iss: 'crema-cloud', iat: now, exp: now + 86400 }, secret);
    const claimsOf = (/** @type {number} */ i) => ({ sub: USER, role: 'authenticated', aud: 'authenticated', exp: now + 7200, jti: i });
    writeFileSync(join(dir, 'same.txt'), `${sign(claimsOf(0), secret)}\n`);
    const rotating = (/** @type {number} */ from, /** @type {number} */ count) =>
      Array.from({ length: count }, (_, i) => sign(claimsOf(from + i), secret)).join('\n') + '\n';
    writeFileSync(join(dir, 'warm.txt'), rotating(1, 40_000));
    writeFileSync(join(dir, 'rotate.txt'), rotating(100_000, 200_000));
    const claims = JSON.stringify(claimsOf(0));

    const args = ['--db', `host=${dir} port=${port} dbname=${DB} user=authenticator`, '--jwt-secret-file',
      join(dir, 'jwt-secret'), '--port', '0', '--pool-size', String(POOL)];
    const path = `/rest/v1/proto_bench?id=eq.${ROW_ID}`;
    // One request with statement logging on gives the transaction pgbench replays.
    // The request log goes to a file, as a deployment's would.
    gateway = await startCloud(args, { logFile: join(dir, 'probe.log') });
    const probe = await fetch(`${gateway.url}${path}`, {
      headers: { apikey, Authorization: `Bearer ${readFileSync(join(dir, 'same.txt'), 'utf8').trim()}` },
    });
    const rows = await probe.json();
    if (probe.status !== 200 || rows.length !== 1 || rows[0].id !== ROW_ID) throw new Error(`probe failed: ${probe.status}`);
    await gateway.stop();
    const replay = replayScript(join(dir, 'server.log'));
    writeFileSync(join(dir, 'replay.sql'), replay.plain);
    writeFileSync(join(dir, 'replay-pipelined.sql'), replay.pipelined);
    psql(cluster.db, DB, `alter database ${DB} reset log_statement;`);

    gateway = await startCloud(args, { logFile: join(dir, 'gateway.log') });
    const url = gateway.url;
    console.log(`# crema-cloud pool size ${POOL} (as many threads), build ${buildType}${sanitized ? ' with sanitizers' : ''}; ` +
      `wrk -t${THREADS} keep-alive and pgbench -M prepared -j${THREADS}, ${WARM_S} s warm-up + ${RUN_S} s per run`);

    /** @type {Record<number, {gw: ReturnType<typeof wrk>, pg: ReturnType<typeof pgbench>}>} */
    const results = {};
    for (const clients of [10, 50]) {
      const base = { dir, port, script: join(dir, 'replay.sql'), clients, claims };
      pgbench({ ...base, seconds: WARM_S });
      const pg = pgbench({ ...base, seconds: RUN_S, logPrefix: join(dir, `pgb${clients}`) });
      const w = { url, path, apikey, tokens: join(dir, 'same.txt'), clients };
      wrk({ ...w, seconds: WARM_S });
      const gw = wrk({ ...w, seconds: RUN_S });
      const piped = pgbench({ ...base, script: join(dir, 'replay-pipelined.sql'), seconds: RUN_S,
        logPrefix: join(dir, `pgp${clients}`) });
      results[clients] = { gw, pg };
      console.log(`# ${clients} clients: gateway ${gw.rps.toFixed(0)} req/s p95 ${gw.p95.toFixed(2)} ms ` +
        `(${gw.failures} failures); pgbench ${pg.tps.toFixed(0)} tx/s p95 ${pg.p95.toFixed(2)} ms; pgbench pipelined ` +
        `${piped.tps.toFixed(0)} tx/s p95 ${piped.p95.toFixed(2)} ms (gateway/pipelined ${(gw.rps / piped.tps).toFixed(3)})`);
    }
    // The same-token figure is taken right before and right after, so drift on a shared machine does not land on
    // one side of the ratio.
    wrk({ url, path, apikey, tokens: join(dir, 'warm.txt'), clients: 50, seconds: WARM_S });
    const rotation = wrk({ url, path, apikey, tokens: join(dir, 'rotate.txt'), clients: 50, seconds: RUN_S });
    const after = wrk({ url, path, apikey, tokens: join(dir, 'same.txt'), clients: 50, seconds: RUN_S });
    const sameRps = (results[50].gw.rps + after.rps) / 2;
    console.log(`# 50 clients, a new token per request: ${rotation.rps.toFixed(0)} req/s p95 ${rotation.p95.toFixed(2)} ms, ` +
      `${rotation.requests} requests, ${rotation.failures} failures (200000 distinct tokens); same token before ` +
      `${results[50].gw.rps.toFixed(0)} and after ${after.rps.toFixed(0)} req/s`);

    figure('rest_get_10', results[10].gw.rps / results[10].pg.tps, 'ratio', '>=', '0.90');
    figure('rest_get_50', results[50].gw.rps / results[50].pg.tps, 'ratio', '>=', '0.90');
    figure('rest_get_p95_50', results[50].gw.p95 / results[50].pg.p95, 'ratio', '<=', '1.5');
    figure('rest_jwt_rotation', rotation.rps / sameRps, 'ratio', '>=', '0.95');
    figure('rest_jwt_rotation_failures', rotation.failures, 'count', '=', '0');
  } finally {
    await gateway?.stop();
    cluster.stop();
  }
}

main().catch((error) => {
  console.error(`bench cloud: ${error instanceof Error ? error.message : error}`);
  process.exit(1);
});
