// @ts-check
// A throwaway PostgreSQL cluster through db/cluster.sh (--fast, loopback and a socket in its folder), migrated, and
// superuser queries against it over that socket.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { repoRoot } from './paths.mjs';
import { freePort } from './ports.mjs';

export const PG_BIN = process.env.PG_BIN ?? '/usr/lib/postgresql/15/bin';

/** @typedef {{ dir: string, port: number }} Server */
/** @typedef {{ dir: string, port: number, name: string }} Database */

/** db/cluster.sh with its own output left out; its errors go to stderr. @param {...string} args */
export function clusterScript(...args) {
  execFileSync('bash', [join(repoRoot, 'db/cluster.sh'), ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}

/** The cluster's stop and the folder's removal. @param {string} dir */
function stopAndRemove(dir) {
  try {
    clusterScript('stop', dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * Starts a cluster on a free port and migrates `name` into it; `fixture` is an SQL file loaded after the migrations,
 * and `template` leaves `name` as a template the tests copy. `dir` (a fresh temporary folder by default) is removed
 * by `stop`.
 * @param {{ name: string, fixture?: string, template?: boolean, dir?: string }} options
 * @returns {Promise<{ db: Database, stop: () => void }>}
 */
export async function startCluster({ name, fixture, template = false, dir }) {
  const folder = dir ?? mkdtempSync(join(tmpdir(), 'crema-pg-'));
  const stop = () => stopAndRemove(folder);
  try {
    // Another run may take the port between the probe and the server's bind.
    let port = 0;
    for (let attempt = 1; !port; attempt++) {
      const candidate = await freePort();
      try {
        clusterScript('start', folder, String(candidate), '--fast');
        port = candidate;
      } catch (error) {
        if (attempt === 3) throw error;
      }
    }
    clusterScript('migrate', folder, String(port), name);
    const db = { dir: folder, port, name };
    if (fixture) psqlFile(db, name, fixture);
    if (template) psql(db, 'postgres', `alter database ${name} is_template true allow_connections false;`);
    return { db, stop };
  } catch (error) {
    stop();
    throw error;
  }
}

/** @param {Server} server @param {string} database */
const connection = (server, database) => ['-h', server.dir, '-p', String(server.port), '-U', 'postgres', '-d', database];

/**
 * Unaligned, tuples-only output of `sql` run as the superuser. `values` go in as psql variables, written :'name' in
 * the query, so psql quotes them.
 * @param {Server} server @param {string} database @param {string} sql @param {Record<string, string>} [values]
 */
export function psql(server, database, sql, values = {}) {
  const variables = Object.entries(values).flatMap(([key, value]) => ['-v', `${key}=${value}`]);
  return execFileSync(join(PG_BIN, 'psql'), ['-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', ...variables,
    ...connection(server, database)], { input: sql, encoding: 'utf8' }).trim();
}

/** Runs an SQL file as the superuser. @param {Server} server @param {string} database @param {string} file */
export function psqlFile(server, database, file) {
  execFileSync(join(PG_BIN, 'psql'), ['-X', '-q', '-v', 'ON_ERROR_STOP=1', ...connection(server, database), '-f', file],
    { stdio: ['ignore', 'ignore', 'inherit'] });
}

/** The database's rows as pg_dump --data-only writes them. @param {Server} server @param {string} database */
export function pgDump(server, database) {
  return execFileSync(join(PG_BIN, 'pg_dump'), ['--data-only', ...connection(server, database)],
    { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
}

/**
 * `psql` on the database `db` names.
 * @param {Database} db @param {string} query @param {Record<string, string>} [values]
 */
export const sql = (db, query, values = {}) => psql(db, db.name, query, values);
