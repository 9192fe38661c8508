// One crema-cloud per test file: a fresh database copied from the template, a fresh signing secret, a free port.
// Tokens are minted here with that secret, as the account service will mint them.
import { createHmac, randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import type { RealtimeClientOptions } from '@supabase/realtime-js';
import { inject } from 'vitest';
import ws from 'ws';

import { startCloud } from '../lib/cloud.mjs';
import { psql } from '../lib/cluster.mjs';
import type { ClusterInfo } from './global-setup';

export const USER_A = '00000000-0000-4000-8000-00000000000a';
export const USER_B = '00000000-0000-4000-8000-00000000000b';

const b64url = (data: Buffer | string) => Buffer.from(data).toString('base64url');

export function signToken(claims: object, secret: string, header: object = { alg: 'HS256', typ: 'JWT' }): string {
  const input = `${b64url(JSON.stringify(header))}.${b64url(JSON.stringify(claims))}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}

export interface Gateway {
  url: string;
  secret: string;
  anonKey: string;
  serviceKey: string;
  database: string;
  userToken(sub: string, extra?: object): string;
  client(token?: string): SupabaseClient;
  sql(query: string): string;
  log(): string;
  reloadSchema(): Promise<void>;
  stop(): Promise<void>;
}

export async function startGateway(options: { site?: string; extraArgs?: string[] } = {}): Promise<Gateway> {
  const cluster: ClusterInfo = inject('cluster');
  const database = `proto_${randomUUID().replaceAll('-', '').slice(0, 16)}`;
  psql(cluster, 'postgres', `create database ${database} template ${cluster.template};`);
  const folder = mkdtempSync(join(tmpdir(), 'crema-gw-'));
  const secret = randomBytes(32).toString('hex');
  writeFileSync(join(folder, 'jwt-secret'), `${secret}\n`, { mode: 0o600 });
  const args = ['--db', `host=${cluster.dir} port=${cluster.port} dbname=${database} user=authenticator`,
    '--jwt-secret-file', join(folder, 'jwt-secret'), '--port', '0', '--pool-size', '4',
    ...(options.site ? ['--site', options.site] : []), ...(options.extraArgs ?? [])];
  const { child, url, log, stop } = await startCloud(args, { timeoutMs: 15_000 });
  const now = Math.floor(Date.now() / 1000);
  const key = (role: string) => signToken({ role, iss: 'crema-cloud', iat: now, exp: now + 3600 * 24 * 365 }, secret);
  const anonKey = key('anon');
  const gateway: Gateway = {
    url,
    secret,
    anonKey,
    serviceKey: key('service_role'),
    database,
    userToken: (sub, extra = {}) =>
      signToken({ sub, role: 'authenticated', aud: 'authenticated', exp: Math.floor(Date.now() / 1000) + 3600, ...extra },
        secret),
    client: (token) =>
      createClient(url, anonKey, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        global: token ? { headers: { Authorization: `Bearer ${token}` } } : {},
        // Node 20 has no WebSocket of its own; the client only opens one when a channel is used.
        realtime: { transport: ws as unknown as NonNullable<RealtimeClientOptions['transport']> },
      }),
    sql: (query) => psql(cluster, database, query),
    log,
    reloadSchema: async () => {
      const reloads = () => log().split('schema reloaded').length;
      const seen = reloads();
      child.kill('SIGUSR1');
      for (let i = 0; i < 100 && reloads() === seen; i++) {
        await new Promise((done) => setTimeout(done, 50));
      }
      if (reloads() === seen) throw new Error(`no schema reload:\n${log().slice(-2000)}`);
    },
    stop: async () => {
      const exited = await stop();
      rmSync(folder, { recursive: true, force: true });
      psql(cluster, 'postgres', `drop database if exists ${database} with (force);`);
      // A clean stop exits 0; sanitizer builds exit otherwise on a leak or memory error.
      if (exited !== 0) throw new Error(`crema-cloud exited with ${exited}:\n${log().slice(-4000)}`);
    },
  };
  return gateway;
}
