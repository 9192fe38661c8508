// Hostile clients against crema-cloud and crema-bridge: each row of the table does one bad thing; after each,
// both processes must be alive, a normal select and a realtime broadcast must still work, and each process's
// resident memory must come back within 50 MiB of where it started.
import { connect } from 'node:net';

import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { type Running, startBridge } from '../lib/bridge-process.mjs';
import { type Gateway, startGateway } from '../protocol/gateway';
import { closeClients, realtimeClient, subscribe, until } from '../realtime/realtime';
import { alive, pidOf, rssMiB, settlesWithin } from './health';

// A sanitizer build holds freed memory in AddressSanitizer's quarantine before it goes back (256 MiB unless
// ASAN_OPTIONS sets quarantine_size_mb): that much more may stay resident there.
const quarantineMiB = process.env.ASAN_OPTIONS === undefined ? 0
  : Number(/quarantine_size_mb=(\d+)/.exec(process.env.ASAN_OPTIONS)?.[1] ?? 256);
const SLACK_MIB = 50 + quarantineMiB;

const nested = (depth: number) => '['.repeat(depth) + ']'.repeat(depth);
// An object member holding `depth` more levels: the whole document is one level deeper.
const deepMember = (depth: number) => nested(depth - 1);

let gw: Gateway;
let bridge: Running;
let cloudPid: number;
let bridgePid: number;
let baseline: { cloud: number; bridge: number };

// A raw HTTP request on its own connection; answers the status line and what followed it.
function rawRequest(port: number, text: string): Promise<string> {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1', () => socket.write(text));
    let answer = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk: string) => {
      answer += chunk;
    });
    socket.on('end', () => done(answer));
    socket.on('error', fail);
    socket.setTimeout(10_000, () => socket.destroy(new Error('no answer')));
  });
}

function post(path: string, body: string, headers: Record<string, string> = {}): Promise<Response> {
  return fetch(`${gw.url}${path}`, {
    method: 'POST',
    headers: { apikey: gw.anonKey, Authorization: `Bearer ${gw.anonKey}`, 'Content-Type': 'application/json', ...headers },
    body,
  });
}

// Sockets the server closes on purpose may report a write error on the way: that is expected here.
const quiet = (socket: WebSocket) => socket.on('error', () => undefined);

function realtimeSocket(): Promise<WebSocket> {
  const socket = new WebSocket(`${gw.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${gw.anonKey}&vsn=2.0.0`);
  quiet(socket);
  return new Promise((done, fail) => {
    socket.once('open', () => done(socket));
    socket.once('error', fail);
  });
}

// Text frames the server sends to `socket` from now on, decoded.
function frames(socket: WebSocket): unknown[][] {
  const seen: unknown[][] = [];
  socket.on('message', (data, binary) => {
    if (!binary) seen.push(JSON.parse(String(data)) as unknown[]);
  });
  return seen;
}

function bridgeSocket(): Promise<WebSocket> {
  const socket = new WebSocket(`ws://127.0.0.1:${bridge.port}`);
  quiet(socket);
  return new Promise((done, fail) => {
    socket.once('open', () => done(socket));
    socket.once('error', fail);
  });
}

// The bridge's answer, or { type: 'closed' } when it ends the connection instead (a frame over its size limit).
async function bridgeAnswer(text: string): Promise<{ type: string; message?: string }> {
  const socket = await bridgeSocket();
  try {
    const answer = new Promise<string>((done) => {
      socket.once('message', (data) => done(String(data)));
      socket.once('close', () => done('{"type":"closed"}'));
    });
    socket.send(text);
    return JSON.parse(await answer) as { type: string; message?: string };
  } finally {
    socket.close();
  }
}

const closed = (socket: WebSocket) => new Promise<void>((done) => {
  if (socket.readyState === WebSocket.CLOSED) return done();
  socket.once('close', () => done());
});

// A live channel pair: what one sends, the other receives.
async function broadcastStillWorks(): Promise<void> {
  const topic = `live:health-${Math.random().toString(36).slice(2)}`;
  const host = realtimeClient(gw.url, gw.anonKey);
  const viewer = realtimeClient(gw.url, gw.anonKey);
  try {
    const received: unknown[] = [];
    const sending: RealtimeChannel = host.channel(topic);
    const listening = viewer.channel(topic).on('broadcast', { event: 'tick' }, ({ payload }) => received.push(payload));
    expect((await subscribe(sending)).status).toBe('SUBSCRIBED');
    expect((await subscribe(listening)).status).toBe('SUBSCRIBED');
    await sending.send({ type: 'broadcast', event: 'tick', payload: { t: 1 } });
    await until(() => received.length > 0, 'the health broadcast');
  } finally {
    await closeClients(host, viewer);
  }
}

async function selectStillWorks(client: SupabaseClient): Promise<void> {
  const { error } = await client.from('flavor_tags').select('id').limit(1);
  expect(error).toBeNull();
}

async function bridgeStillWorks(): Promise<void> {
  expect(await bridgeAnswer(JSON.stringify({ type: 'hello', protocolVersion: 1 }))).toEqual({ type: 'hello', version: 1 });
}

const deepBodyCases = [65, 200_000].flatMap((depth) => [
  { name: `REST insert nested ${depth} deep`, path: '/rest/v1/page_views', body: `{"path":${deepMember(depth)}}`, status: 400 },
  { name: `rpc arguments nested ${depth} deep`, path: '/rest/v1/rpc/get_live_session', body: `{"p_token":${deepMember(depth)}}`, status: 400 },
  {
    name: `sign-up data nested ${depth} deep`,
    path: '/auth/v1/signup',
    body: `{"email":"deep${depth}@example.com","password":"long enough secret","data":{"x":${deepMember(depth - 1)}}}`,
    status: 400,
  },
  {
    name: `HTTP broadcast nested ${depth} deep`,
    path: '/realtime/v1/api/broadcast',
    body: `{"messages":[{"topic":"live:deep","event":"tick","payload":{"x":${deepMember(depth - 3)}}}]}`,
    status: 400,
  },
]);

interface Row {
  name: string;
  run(): Promise<void>;
}

const rows: Row[] = [
  {
    name: 'an upgrade with vsn=%FF and no key',
    async run() {
      const port = Number(new URL(gw.url).port);
      const upgrade = (query: string) => rawRequest(port, `GET /realtime/v1/websocket?${query} HTTP/1.1\r\nHost: x\r\n` +
        'Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n' +
        'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n');
      expect(await upgrade('vsn=%FF')).toMatch(/^HTTP\/1\.1 401/);
      const withKey = await upgrade(`vsn=%FF&apikey=${gw.anonKey}`);
      expect(withKey).toMatch(/^HTTP\/1\.1 400/);
      expect(withKey).not.toContain('\xff');
    },
  },
  ...deepBodyCases.map((c) => ({
    name: c.name,
    async run() {
      const answer = await post(c.path, c.body);
      expect(answer.status).toBe(c.status);
      await answer.text();
    },
  })),
  ...[65, 200_000].map((depth) => ({
    name: `a realtime frame nested ${depth} deep`,
    async run() {
      const socket = await realtimeSocket();
      const seen = frames(socket);
      socket.send(JSON.stringify(['1', '1', 'realtime:live:deep', 'phx_join', { config: {} }]));
      await until(() => seen.some((f) => f[1] === '1'), 'the join reply');
      socket.send(`["1","2","realtime:live:deep","broadcast",{"type":"broadcast","event":"e","payload":${deepMember(depth - 1)}}]`);
      if (depth > 100_000) {
        await closed(socket);  // a frame this size is over the message limit: the connection ends unread
        return;
      }
      const reply = await until(() => seen.find((f) => f[1] === '2'), 'the refusal');
      expect(reply[3]).toBe('phx_reply');
      expect((reply[4] as { status: string }).status).toBe('error');
      socket.close();
      await closed(socket);
    },
  })),
  ...[65, 200_000].map((depth) => ({
    name: `a bridge message nested ${depth} deep`,
    async run() {
      const answer = await bridgeAnswer(`{"type":"connect","registers":${deepMember(depth)}}`);
      expect(answer.type).toBe(depth > 100_000 ? 'closed' : 'error');
    },
  })),
  {
    name: 'a 10 MiB broadcast over HTTP and over the socket',
    async run() {
      const big = 'x'.repeat(10 * 1024 * 1024);
      const overHttp = await post('/realtime/v1/api/broadcast',
        JSON.stringify({ messages: [{ topic: 'live:big', event: 'tick', payload: { big } }] }));
      expect(overHttp.status).toBe(413);
      await overHttp.text();
      const justOver = await post('/realtime/v1/api/broadcast',
        JSON.stringify({ messages: [{ topic: 'live:big', event: 'tick', payload: { big: big.slice(0, 257 * 1024) } }] }));
      expect(justOver.status).toBe(413);
      await justOver.text();
      const socket = await realtimeSocket();
      socket.send(JSON.stringify(['1', '1', 'realtime:live:big', 'phx_join', { config: {} }]));
      socket.send(JSON.stringify(['1', '2', 'realtime:live:big', 'broadcast', { type: 'broadcast', event: 'tick', payload: { big } }]));
      await closed(socket);
    },
  },
  {
    name: 'a member that stops reading while 1,000 broadcasts of 200 KiB arrive',
    async run() {
      const topic = `live:flood-${Math.random().toString(36).slice(2)}`;
      const stalled = await realtimeSocket();
      const joined = new Promise<void>((done) => stalled.once('message', () => done()));
      stalled.send(JSON.stringify(['1', '1', `realtime:${topic}`, 'phx_join', { config: {} }]));
      await joined;
      // ws's own pause: pausing only the raw socket is undone by ws when its frame parser drains.
      stalled.pause();
      const sender = await realtimeSocket();
      const acks = frames(sender);
      sender.send(JSON.stringify(['1', '1', `realtime:${topic}`, 'phx_join', { config: { broadcast: { ack: true } } }]));
      await until(() => acks.length > 0, 'the sender join');
      const payload = { points: 'y'.repeat(200 * 1024) };
      for (let i = 0; i < 1000; i++) {
        sender.send(JSON.stringify(['1', String(i + 2), `realtime:${topic}`, 'broadcast', { type: 'broadcast', event: 'snapshot', payload }]));
        // Keep the sender's own socket from buffering everything in this process.
        if (i % 50 === 49) await until(() => acks.some((f) => f[1] === String(i + 2)), `ack ${i + 2}`, 20_000);
      }
      await until(() => gw.log().includes('dropped: outbound queue over'), 'the slow member dropped', 20_000);
      stalled.resume();
      await closed(stalled);
      sender.close();
      await closed(sender);
    },
  },
  {
    name: '500 joins on one socket',
    async run() {
      const socket = await realtimeSocket();
      const seen = frames(socket);
      const replies = () => seen.filter((f) => f[3] === 'phx_reply').length;
      for (let i = 0; i < 500; i++) socket.send(JSON.stringify(['j', String(i), `realtime:live:many-${i}`, 'phx_join', { config: {} }]));
      await until(() => replies() === 500,
        () => `every join answered (${replies()} answered, socket ${socket.readyState === WebSocket.OPEN ? 'open' : 'closed'})`);
      const ok = seen.filter((f) => (f[4] as { status: string }).status === 'ok').length;
      expect(ok).toBe(100);
      socket.close();
      await closed(socket);
    },
  },
  {
    name: 'a token that expires mid-subscription',
    async run() {
      const token = gw.userToken('00000000-0000-4000-8000-00000000000a', { exp: Math.floor(Date.now() / 1000) + 2 });
      const socket = await realtimeSocket();
      const seen = frames(socket);
      socket.send(JSON.stringify(['1', '1', 'realtime:notifications:x', 'phx_join', { config: {}, access_token: token }]));
      await until(() => seen.some((f) => f[1] === '1'), 'the join reply');
      expect((seen.find((f) => f[1] === '1')![4] as { status: string }).status).toBe('ok');
      const close = await until(() => seen.find((f) => f[3] === 'phx_close'), 'the channel closed at expiry', 6_000);
      expect(close[2]).toBe('realtime:notifications:x');
      expect(seen.some((f) => f[3] === 'system' && (f[4] as { status: string }).status === 'error')).toBe(true);
      socket.close();
      await closed(socket);
    },
  },
  {
    name: 'a bridge page that stops reading',
    async run() {
      const socket = await bridgeSocket();
      // ws's own pause: pausing only the raw socket is undone by ws when its frame parser drains.
      socket.pause();
      const hello = JSON.stringify({ type: 'hello', protocolVersion: 1 });
      // The bridge keeps reading and answering; its answers pile up once the kernel buffers are full.
      for (let i = 0; i < 1_000_000 && socket.readyState === WebSocket.OPEN; i++) {
        socket.send(hello);
        if (i % 5000 === 4999) await new Promise((done) => setTimeout(done, 5));
      }
      socket.resume();
      await closed(socket);
    },
  },
];

describe('hostile clients', () => {
  beforeAll(async () => {
    gw = await startGateway();
    bridge = await startBridge();
    cloudPid = pidOf(gw.database);
    bridgePid = bridge.child.pid!;
    await selectStillWorks(gw.client());
    await broadcastStillWorks();
    baseline = { cloud: rssMiB(cloudPid), bridge: rssMiB(bridgePid) };
  });

  afterAll(async () => {
    await bridge?.stop();
    await gw?.stop();
  });

  it.each(rows.map((row) => [row.name, row]))('%s', async (_name, row) => {
    await (row as Row).run();
    expect(alive(cloudPid)).toBe(true);
    expect(alive(bridgePid)).toBe(true);
    await selectStillWorks(gw.client());
    await broadcastStillWorks();
    await bridgeStillWorks();
    expect(await settlesWithin(cloudPid, baseline.cloud, SLACK_MIB)).toBeLessThanOrEqual(baseline.cloud + SLACK_MIB);
    expect(await settlesWithin(bridgePid, baseline.bridge, SLACK_MIB)).toBeLessThanOrEqual(baseline.bridge + SLACK_MIB);
  });
});
