// What the accounts tests share: the environment global-setup made, a crema-cloud starter, psql, clients and raw
// HTTP requests from their own loopback addresses, and the means to open sealed outbox mail.
import { createDecipheriv, createHmac, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';

import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import ws from 'ws';

import { startCloud } from '../../lib/cloud.mjs';
import { pgDump as dumpDatabase, psql as superuserPsql } from '../../lib/cluster.mjs';

// The suite's server trusts this peer's X-Forwarded-For, as it would a reverse proxy's.
export const PROXY_ADDRESS = '127.0.0.9';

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

// Starts crema-cloud, as shipped, on a free port of 127.0.0.1; its output goes to `logFile`. `extra` flags add
// to or override the defaults.
export async function startServer(env: AccountsEnv, logFile: string, extra: string[] = []) {
  const server = await startCloud([
    '--db', `host=127.0.0.1 port=${env.pgPort} user=authenticator dbname=${env.db}`,
    '--jwt-secret-file', env.secretFile,
    '--web-url', env.webUrl,
    '--storage-root', env.storageRoot,
    '--listen', '127.0.0.1',
    '--port', '0',
    ...extra,
  ], { logFile });
  return {
    url: server.url,
    stop: async () => {
      await server.stop(5000);
    },
  };
}

// Runs SQL as the superuser; answers psql's unaligned, tuples-only output.
export function psql(env: AccountsEnv, sql: string): string {
  return superuserPsql({ dir: env.pgDir, port: env.pgPort }, env.db, sql);
}

export function pgDump(env: AccountsEnv): string {
  return dumpDatabase({ dir: env.pgDir, port: env.pgPort }, env.db);
}

// A loopback address of its own for each test client, so the shipped per-address limits (sign-ins, sign-ups,
// mail) count every client apart, as they would count users on different machines. The explicit addresses
// the limit tests use (127.0.0.x) are outside this range.
export function clientAddress(): string {
  const part = (from: number, count: number) => from + Math.floor(Math.random() * count);
  return `127.${part(100, 100)}.${part(0, 256)}.${part(1, 254)}`;
}

// fetch over node:http with the connection bound to `localAddress` (the built-in fetch cannot choose one).
export function fetchFrom(localAddress: string): typeof fetch {
  return async (input, init) => {
    const request = new Request(input, init);
    const body = request.body ? Buffer.from(await request.arrayBuffer()) : undefined;
    return new Promise<Response>((resolveResponse, reject) => {
      const outgoing = http.request(request.url, {
        method: request.method,
        headers: Object.fromEntries(request.headers),
        localAddress,
        agent: false,
        signal: request.signal,
      }, (incoming) => {
        const chunks: Buffer[] = [];
        incoming.on('data', (c: Buffer) => chunks.push(c));
        incoming.on('error', reject);
        incoming.on('end', () => {
          const headers = new Headers();
          for (let i = 0; i + 1 < incoming.rawHeaders.length; i += 2) {
            headers.append(incoming.rawHeaders[i], incoming.rawHeaders[i + 1]);
          }
          const status = incoming.statusCode ?? 0;
          const empty = request.method === 'HEAD' || [101, 204, 205, 304].includes(status);
          resolveResponse(new Response(empty ? null : Buffer.concat(chunks),
            { status, statusText: incoming.statusMessage, headers }));
        });
      });
      outgoing.on('error', reject);
      outgoing.end(body);
    });
  };
}

export function newClient(env: AccountsEnv): SupabaseClient {
  return createClient(env.url, env.anonKey, {
    global: { fetch: fetchFrom(clientAddress()) },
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
  bytes: Buffer;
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
        const bytes = Buffer.concat(chunks);
        const text = bytes.toString('utf8');
        resolveAnswer({ status: response.statusCode ?? 0, headers: response.headers, bytes, text,
          json: () => JSON.parse(text) });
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
