// What the accounts tests share: the environment global-setup made, a server starter, psql, raw HTTP requests
// from a chosen loopback address, and the means to open sealed outbox mail.
import { execFileSync, spawn } from 'node:child_process';
import { createDecipheriv, createHmac, randomBytes } from 'node:crypto';
import { openSync, readFileSync } from 'node:fs';
import http from 'node:http';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import ws from 'ws';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const BUILD = process.env.CREMA_BUILD_DIR ?? join(REPO, 'build');
const SERVER = join(BUILD, 'bin', 'crema-cloud-accounts-dev');
export const PG_BIN = process.env.PG_BIN ?? '/usr/lib/postgresql/15/bin';

export interface AccountsEnv {
  url: string;
  anonKey: string;
  secret: string;
  secretFile: string;
  pgDir: string;
  pgPort: number;
  db: string;
  storageRoot: string;
  webUrl: string;
  log: string;
  work: string;
}

export function run(file: string, args: string[]): string {
  return execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => resolvePort(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

function sign(claims: object, secret: string): string {
  const part = (o: object) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const input = `${part({ alg: 'HS256', typ: 'JWT' })}.${part(claims)}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}

// The project's anon key, as `crema-cloud anon-key` makes it.
export function anonKey(secret: string): string {
  const now = Math.floor(Date.now() / 1000);
  return sign({ role: 'anon', iss: 'crema-cloud', iat: now, exp: now + 3600 }, secret);
}

// Starts a crema-cloud-accounts-dev on a free port of 127.0.0.1; its output goes to `logFile`.
export async function startServer(env: AccountsEnv, logFile: string, extra: string[] = []) {
  const out = openSync(logFile, 'a');
  const child = spawn(SERVER, [
    '--db', `host=127.0.0.1 port=${env.pgPort} user=authenticator dbname=${env.db}`,
    '--jwt-secret-file', env.secretFile,
    '--web-url', env.webUrl,
    '--storage-root', env.storageRoot,
    '--listen', '127.0.0.1',
    '--port', '0',
    ...extra,
  ], { stdio: ['ignore', out, out] });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const deadline = Date.now() + 30_000;
  let url = '';
  while (!url) {
    const match = /\[accounts-dev\] listening on (http:\/\/\S+)/.exec(readFileSync(logFile, 'utf8'));
    if (match) url = match[1];
    else if (child.exitCode !== null || Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`crema-cloud-accounts-dev did not start:\n${readFileSync(logFile, 'utf8')}`);
    } else await new Promise((r) => setTimeout(r, 50));
  }
  const stop = async () => {
    if (child.exitCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    }
  };
  return { url, stop };
}

// Runs SQL as the superuser; answers psql's unaligned, tuples-only output.
export function psql(env: AccountsEnv, sql: string): string {
  return execFileSync(join(PG_BIN, 'psql'), ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-h', env.pgDir,
    '-p', String(env.pgPort), '-U', 'postgres', '-d', env.db, '-c', sql], { encoding: 'utf8' }).trim();
}

export function pgDump(env: AccountsEnv): string {
  return execFileSync(join(PG_BIN, 'pg_dump'), ['--data-only', '-h', env.pgDir, '-p', String(env.pgPort), '-U',
    'postgres', env.db], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
}

export function newClient(env: AccountsEnv): SupabaseClient {
  return createClient(env.url, env.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: ws as never },  // Node 20 has no WebSocket of its own
  });
}

export function uniqueEmail(tag: string): string {
  return `${tag}-${randomBytes(5).toString('hex')}@accounts.example`;
}

export interface RawAnswer {
  status: number;
  headers: http.IncomingHttpHeaders;
  text: string;
  json: () => any;
}

// One HTTP request with the path sent exactly as given (no normalisation) from a chosen loopback address.
export function raw(env: AccountsEnv, options: {
  method?: string;
  path: string;
  headers?: Record<string, string>;
  body?: unknown;
  from?: string;
}): Promise<RawAnswer> {
  const target = new URL(env.url);
  const body = options.body === undefined ? undefined
    : typeof options.body === 'string' ? options.body : JSON.stringify(options.body);
  return new Promise((resolveAnswer, reject) => {
    const request = http.request({
      host: target.hostname,
      port: target.port,
      method: options.method ?? 'GET',
      path: options.path,
      localAddress: options.from ?? '127.0.0.1',
      headers: { ...(body ? { 'content-type': 'application/json' } : {}), ...options.headers },
    }, (response) => {
      const chunks: Buffer[] = [];
      response.on('data', (c: Buffer) => chunks.push(c));
      response.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        resolveAnswer({ status: response.statusCode ?? 0, headers: response.headers, text, json: () => JSON.parse(text) });
      });
    });
    request.on('error', reject);
    if (body) request.write(body);
    request.end();
  });
}

// auth-js's headers for a call made with the anon key.
export function anonHeaders(env: AccountsEnv): Record<string, string> {
  return { apikey: env.anonKey, authorization: `Bearer ${env.anonKey}`, 'x-supabase-api-version': '2024-01-01' };
}

// The outbox seals bodies with ChaCha20-Poly1305 under HMAC-SHA256(secret, "crema mail outbox v1").
export function openMail(env: AccountsEnv, sealedHex: string): string {
  const sealed = Buffer.from(sealedHex, 'hex');
  const key = createHmac('sha256', env.secret).update('crema mail outbox v1').digest();
  const decipher = createDecipheriv('chacha20-poly1305', key, sealed.subarray(0, 12), { authTagLength: 16 });
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(12, sealed.length - 16)), decipher.final()]).toString('utf8');
}

// The newest recovery mail sent to `email`, opened.
export function latestMail(env: AccountsEnv, email: string): string {
  const hex = psql(env, `select encode(body_sealed, 'hex') from auth.mail_outbox where recipient = '${email}'
    order by id desc limit 1`);
  if (!hex) throw new Error(`no mail for ${email}`);
  return openMail(env, hex);
}

export function uid(env: AccountsEnv, email: string): string {
  return psql(env, `select id from auth.users where email = '${email}'`);
}

export function serverLog(env: AccountsEnv): string {
  return readFileSync(env.log, 'utf8');
}
