// Realtime helpers: realtime-js clients of either protocol version, a sibling crema-cloud on the same database
// (for broadcasts between instances), and waiting for events with a deadline.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { createClient, type RealtimeChannel, type SupabaseClient } from '@supabase/supabase-js';
import type { RealtimeClientOptions } from '@supabase/realtime-js';
import { inject } from 'vitest';
import ws from 'ws';

import { startCloud } from '../lib/cloud.mjs';
import type { Gateway } from '../protocol/gateway';

export type Vsn = '1.0.0' | '2.0.0';

export function realtimeClient(url: string, anonKey: string, options: { vsn?: Vsn; heartbeatIntervalMs?: number } = {}):
SupabaseClient {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: {
      // Node 20 has no WebSocket of its own.
      transport: ws as unknown as NonNullable<RealtimeClientOptions['transport']>,
      ...(options.vsn ? { vsn: options.vsn } : {}),
      ...(options.heartbeatIntervalMs ? { heartbeatIntervalMs: options.heartbeatIntervalMs } : {}),
    },
  });
}

// Polls until `check` answers something other than undefined/false; fails with `what` after the deadline.
// `what` may be a function, to say in the failure what had been seen by then.
export async function until<T>(check: () => T | undefined | false, what: string | (() => string),
  ms = 8_000): Promise<T> {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value !== undefined && value !== false) return value as T;
    if (Date.now() > deadline) {
      // After a stall of this process, timers run before the socket reads that arrived meanwhile: let those
      // run and look once more before calling it a timeout.
      await new Promise((done) => setImmediate(done));
      const last = check();
      if (last !== undefined && last !== false) return last as T;
      throw new Error(`timed out waiting for ${typeof what === 'string' ? what : what()}`);
    }
    await new Promise((done) => setTimeout(done, 20));
  }
}

// Subscribes and resolves with the first terminal status and its error, if any.
export function subscribe(channel: RealtimeChannel): Promise<{ status: string; error?: Error }> {
  return new Promise((done) => {
    channel.subscribe((status, error) => {
      if (status !== 'SUBSCRIBED' && status !== 'CHANNEL_ERROR' && status !== 'TIMED_OUT' && status !== 'CLOSED') return;
      done({ status, error });
    });
  });
}

export async function closeClients(...clients: SupabaseClient[]): Promise<void> {
  for (const client of clients) {
    await client.removeAllChannels();
    client.realtime.disconnect();
  }
}

export interface Sibling {
  url: string;
  log(): string;
  stop(): Promise<void>;
}

// Another crema-cloud on the gateway's database and secret.
export async function startSibling(gw: Gateway, extraArgs: string[] = []): Promise<Sibling> {
  const cluster = inject('cluster');
  const folder = mkdtempSync(join(tmpdir(), 'crema-rt-'));
  writeFileSync(join(folder, 'jwt-secret'), `${gw.secret}\n`, { mode: 0o600 });
  const cloud = await startCloud(['--db', `host=${cluster.dir} port=${cluster.port} dbname=${gw.database} user=authenticator`,
    '--jwt-secret-file', join(folder, 'jwt-secret'), '--port', '0', '--pool-size', '2', ...extraArgs], { timeoutMs: 15_000 });
  return {
    url: cloud.url,
    log: cloud.log,
    stop: async () => {
      const code = await cloud.stop();
      rmSync(folder, { recursive: true, force: true });
      if (code !== 0) throw new Error(`crema-cloud exited with ${code}:\n${cloud.log().slice(-4000)}`);
    },
  };
}
