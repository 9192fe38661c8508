// Broadcast channels as the live share uses them ("live:" + share token): delivery to the other members only,
// acknowledgements, self echo, the REST fallback, delivery across instances, and dropping a silent client.
import { randomBytes } from 'node:crypto';

import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { type Gateway, startGateway } from '../protocol/gateway';
import { closeClients, realtimeClient, type Sibling, startSibling, subscribe, until, type Vsn } from './realtime';

let gw: Gateway;
let sibling: Sibling;

beforeAll(async () => {
  gw = await startGateway();
  sibling = await startSibling(gw);
});

afterAll(async () => {
  await sibling?.stop();
  await gw?.stop();
});

const shareToken = () => randomBytes(12).toString('hex');

interface Received {
  event: string;
  payload: Record<string, unknown>;
}

function listen(client: SupabaseClient, name: string, config: { self?: boolean; ack?: boolean } = {}) {
  const received: Received[] = [];
  const channel: RealtimeChannel = client
    .channel(name, { config: { broadcast: { self: config.self ?? false, ack: config.ack ?? false } } })
    .on('broadcast', { event: '*' }, (message) => received.push({ event: message.event, payload: message.payload }));
  return { channel, received };
}

describe.each<Vsn>(['2.0.0', '1.0.0'])('live channel, vsn %s', (vsn) => {
  it('delivers to the other members and never back to the sender', async () => {
    const host = realtimeClient(gw.url, gw.anonKey, { vsn });
    const viewer = realtimeClient(gw.url, gw.anonKey, { vsn });
    const name = `live:${shareToken()}`;
    const a = listen(host, name);
    const b = listen(viewer, name);
    expect(await subscribe(a.channel)).toEqual({ status: 'SUBSCRIBED', error: undefined });
    expect((await subscribe(b.channel)).status).toBe('SUBSCRIBED');

    const tick = { t: 12.5, bt: 181.2, et: null, roasting: true, ranges: { gas: { min: 0, max: 100, unit: '%' } } };
    expect(await a.channel.send({ type: 'broadcast', event: 'tick', payload: tick })).toBe('ok');
    await until(() => b.received.length === 1, 'the viewer to get the tick');
    expect(b.received).toEqual([{ event: 'tick', payload: tick }]);

    // The host's own tick would have been queued to it before the viewer's hello was even sent.
    await b.channel.send({ type: 'broadcast', event: 'hello', payload: {} });
    await until(() => a.received.length > 0, 'the host to get the hello');
    expect(a.received).toEqual([{ event: 'hello', payload: {} }]);
    expect(b.received).toHaveLength(1);
    await closeClients(host, viewer);
  });

  it('acknowledges a broadcast when asked to', async () => {
    const client = realtimeClient(gw.url, gw.anonKey, { vsn });
    const { channel } = listen(client, `live:${shareToken()}`, { ack: true });
    expect((await subscribe(channel)).status).toBe('SUBSCRIBED');
    // Without the server's reply the client answers "timed out".
    expect(await channel.send({ type: 'broadcast', event: 'cmd', payload: { kind: 'event' } }, { timeout: 3000 }))
      .toBe('ok');
    await closeClients(client);
  });

  it('echoes to a sender that joined with self', async () => {
    const client = realtimeClient(gw.url, gw.anonKey, { vsn });
    const { channel, received } = listen(client, `live:${shareToken()}`, { self: true });
    expect((await subscribe(channel)).status).toBe('SUBSCRIBED');
    await channel.send({ type: 'broadcast', event: 'snapshot', payload: { points: [{ time: 0, bt: 20, et: 30 }] } });
    await until(() => received.length === 1, 'the echo');
    expect(received[0]).toEqual({ event: 'snapshot', payload: { points: [{ time: 0, bt: 20, et: 30 }] } });
    await closeClients(client);
  });

  it('carries a broadcast sent to one instance to members of another', async () => {
    const host = realtimeClient(gw.url, gw.anonKey, { vsn });
    const viewer = realtimeClient(sibling.url, gw.anonKey, { vsn });
    const name = `live:${shareToken()}`;
    const a = listen(host, name);
    const b = listen(viewer, name);
    expect((await subscribe(a.channel)).status).toBe('SUBSCRIBED');
    expect((await subscribe(b.channel)).status).toBe('SUBSCRIBED');

    // A thinned curve of 600 points is far over pg_notify's 8000 bytes and takes the stored-row path.
    const points = Array.from({ length: 600 }, (_, i) => ({ time: i, bt: 100 + i / 3, et: 200 + i / 7 }));
    await a.channel.send({ type: 'broadcast', event: 'tick', payload: { t: 1 } });
    await a.channel.send({ type: 'broadcast', event: 'snapshot', payload: { points } });
    await until(() => b.received.length === 2, 'both messages on the other instance');
    expect(b.received).toEqual([{ event: 'tick', payload: { t: 1 } }, { event: 'snapshot', payload: { points } }]);
    expect(JSON.stringify(points).length).toBeGreaterThan(8000);

    // And back: the sibling's member reaches the first instance, and neither instance echoes its own relay.
    await b.channel.send({ type: 'broadcast', event: 'cmd', payload: { kind: 'control', pin: '0042' } });
    await until(() => a.received.length === 1, 'the command on the first instance');
    expect(a.received).toEqual([{ event: 'cmd', payload: { kind: 'control', pin: '0042' } }]);
    expect(b.received).toHaveLength(2);
    await closeClients(host, viewer);
  });
});

describe('REST broadcast', () => {
  it('reaches socket members, also through the client\'s fallback when it has not joined', async () => {
    const viewer = realtimeClient(gw.url, gw.anonKey);
    const name = `live:${shareToken()}`;
    const { channel, received } = listen(viewer, name);
    expect((await subscribe(channel)).status).toBe('SUBSCRIBED');

    const response = await fetch(`${gw.url}/realtime/v1/api/broadcast`, {
      method: 'POST',
      headers: { apikey: gw.anonKey, 'content-type': 'application/json' },
      body: JSON.stringify({ messages: [{ topic: name, event: 'end', payload: {}, private: false }] }),
    });
    expect(response.status).toBe(202);
    await until(() => received.length === 1, 'the REST broadcast');

    const sender = realtimeClient(gw.url, gw.anonKey);
    const unjoined = sender.channel(name);
    expect(await unjoined.send({ type: 'broadcast', event: 'tick', payload: { t: 3 } })).toBe('ok');
    await until(() => received.length === 2, 'the fallback broadcast');
    expect(received).toEqual([{ event: 'end', payload: {} }, { event: 'tick', payload: { t: 3 } }]);
    await closeClients(viewer, sender);
  });

  it('refuses a missing apikey and non-live topics without a user token', async () => {
    const cases: { headers: Record<string, string>; topic: string; status: number }[] = [
      { headers: {}, topic: `live:${shareToken()}`, status: 401 },
      { headers: { apikey: gw.anonKey }, topic: 'notifications:someone', status: 401 },
      { headers: { apikey: gw.anonKey }, topic: 'room', status: 401 },
    ];
    for (const c of cases) {
      const response = await fetch(`${gw.url}/realtime/v1/api/broadcast`, {
        method: 'POST',
        headers: { ...c.headers, 'content-type': 'application/json' },
        body: JSON.stringify({ messages: [{ topic: c.topic, event: 'x', payload: {} }] }),
      });
      expect(response.status, c.topic).toBe(c.status);
    }
  });
});

describe('connection limits', () => {
  it('drops a client that stops sending heartbeats and keeps one that does', async () => {
    const strict = await startSibling(gw, ['--realtime-heartbeat-timeout-ms', '1000']);
    try {
      const lively = realtimeClient(strict.url, gw.anonKey, { heartbeatIntervalMs: 200 });
      const { channel } = listen(lively, `live:${shareToken()}`);
      expect((await subscribe(channel)).status).toBe('SUBSCRIBED');

      const silent = new WebSocket(`${strict.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${gw.anonKey}&vsn=2.0.0`);
      const closed = new Promise<number>((done) => silent.once('close', (code) => done(code)));
      await new Promise((done, fail) => {
        silent.once('open', done);
        silent.once('error', fail);
      });
      silent.send(JSON.stringify(['1', '1', `realtime:live:${shareToken()}`, 'phx_join', { config: {} }]));
      await closed;
      await until(() => strict.log().includes('dropped: no heartbeat for 1000 ms'), 'the drop in the log');
      expect(lively.realtime.isConnected()).toBe(true);
      expect(channel.state).toBe('joined');
      await closeClients(lively);
    } finally {
      await strict.stop();
    }
  });

  it('drops a member that stops reading once its queue overflows, and keeps delivering to the others', async () => {
    const tight = await startSibling(gw, ['--realtime-queue-frames', '4']);
    try {
      const name = `live:${shareToken()}`;
      const host = realtimeClient(tight.url, gw.anonKey);
      const viewer = realtimeClient(tight.url, gw.anonKey);
      const a = listen(host, name);
      const b = listen(viewer, name);
      expect((await subscribe(a.channel)).status).toBe('SUBSCRIBED');
      expect((await subscribe(b.channel)).status).toBe('SUBSCRIBED');

      const stalled = new WebSocket(`${tight.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${gw.anonKey}&vsn=2.0.0`);
      const closed = new Promise<void>((done) => stalled.once('close', () => done()));
      const joined = new Promise<void>((done) => stalled.once('message', () => done()));
      await new Promise((done, fail) => {
        stalled.once('open', done);
        stalled.once('error', fail);
      });
      stalled.send(JSON.stringify(['1', '1', `realtime:${name}`, 'phx_join', { config: {} }]));
      await joined;
      // Stop reading: what the server writes piles up in the socket buffers, then in the member's queue.
      const paused = stalled as unknown as { _socket: { pause(): void; resume(): void } };
      paused._socket.pause();

      // Sent two at a time, each pair waited for at the reading viewer: its queue never holds more than two,
      // while the stalled one's grows once the kernel buffers (a few MB) are full.
      const snapshot = { points: 'x'.repeat(64 * 1024) };
      const count = 400;
      for (let i = 0; i < count; i += 2) {
        await a.channel.send({ type: 'broadcast', event: 'snapshot', payload: snapshot });
        await a.channel.send({ type: 'broadcast', event: 'snapshot', payload: snapshot });
        await until(() => b.received.length === i + 2, `snapshot ${i + 2} at the reading viewer`);
      }
      expect(tight.log()).toContain('dropped: outbound queue over 4 frames (1 slow clients dropped)');
      // Reading again drains what the kernel held, then finds the connection closed by the server.
      paused._socket.resume();
      await closed;
      expect(viewer.realtime.isConnected()).toBe(true);
      await closeClients(host, viewer);
    } finally {
      await tight.stop();
    }
  });

  it('refuses an upgrade without a valid apikey or from a foreign origin', async () => {
    const base = `${gw.url.replace('http', 'ws')}/realtime/v1/websocket`;
    const cases = [
      { url: `${base}?vsn=2.0.0`, origin: undefined, status: 401 },
      { url: `${base}?apikey=${gw.anonKey}x&vsn=2.0.0`, origin: undefined, status: 401 },
      { url: `${base}?apikey=${gw.anonKey}&vsn=3.0.0`, origin: undefined, status: 400 },
      { url: `${base}?apikey=${gw.anonKey}&vsn=2.0.0`, origin: 'https://evil.example', status: 403 },
    ];
    for (const c of cases) {
      const status = await new Promise<number>((done) => {
        const socket = new WebSocket(c.url, c.origin ? { origin: c.origin } : {});
        socket.once('unexpected-response', (_request, response) => done(response.statusCode ?? 0));
        socket.once('open', () => {
          socket.close();
          done(101);
        });
        socket.once('error', () => undefined);
      });
      expect(status, c.url).toBe(c.status);
    }
  });
});
