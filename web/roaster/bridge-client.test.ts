import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createBridgeClient, reconnectBaseDelay, type BridgeClient } from './bridge-client';
import { fakeSocketFactory, type FakeBridgeSocket } from './bridge-fake-socket';
import { realTimers, systemClock } from './effects';
import type { Reading } from './reading';

const flush = () => vi.advanceTimersByTimeAsync(0);

let factory: ReturnType<typeof fakeSocketFactory>;
let logs: string[];

function makeClient(random = () => 0.5): BridgeClient {
  return createBridgeClient({
    createSocket: factory.createSocket,
    clock: systemClock,
    timers: realTimers,
    random,
    log: (message) => logs.push(message),
  });
}

async function openClient(client: BridgeClient): Promise<FakeBridgeSocket> {
  const connecting = client.connect();
  const socket = factory.last();
  socket.open();
  expect(await connecting).toBe(true);
  return socket;
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_700_000_000_000 });
  factory = fakeSocketFactory();
  logs = [];
});
afterEach(() => {
  vi.useRealTimers();
});

describe('opening the socket', () => {
  it('says hello, re-sends the remembered target and shares one attempt between callers', async () => {
    const client = makeClient();
    client.connectToRoaster('192.168.0.2', 502, { protocol: 'modbus-tcp', registers: { bt: { functionCode: 3, address: 0, scale: 0.1 } } });
    const onConnect = vi.fn();
    client.onConnect(onConnect);
    const first = client.connect();
    const second = client.connect();
    expect(factory.sockets).toHaveLength(1);
    expect(factory.last().url).toBe('ws://localhost:8765');
    factory.last().open();
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(factory.last().sent).toEqual([
      { type: 'hello', protocolVersion: 1 },
      { type: 'connect', ip: '192.168.0.2', port: 502, protocol: 'modbus-tcp', registers: { bt: { functionCode: 3, address: 0, scale: 0.1 } } },
    ]);
    expect(onConnect).toHaveBeenCalledTimes(1);
    expect(client.isConnected()).toBe(true);
    expect(await client.connect()).toBe(true);
    expect(factory.sockets).toHaveLength(1);
  });

  it('gives up after 5 s without an open and does not retry a bridge that never answered', async () => {
    const client = makeClient();
    const reconnecting = vi.fn();
    client.onReconnecting(reconnecting);
    const connecting = client.connect();
    await vi.advanceTimersByTimeAsync(4999);
    let settled = false;
    void connecting.then(() => (settled = true));
    await flush();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await connecting).toBe(false);
    expect(factory.last().readyState).toBe(3);

    const refused = client.connect();
    factory.last().fail();
    expect(await refused).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(reconnecting).not.toHaveBeenCalled();
    expect(factory.sockets).toHaveLength(2);
  });

  it('connectToRoaster on an open socket sends the target; disconnectFromRoaster forgets it', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    client.connectToRoaster('172.30.30.42');
    client.disconnectFromRoaster();
    expect(socket.sent.slice(1)).toEqual([{ type: 'connect', ip: '172.30.30.42', port: 102 }, { type: 'disconnect' }]);
  });
});

describe('readings', () => {
  it('computes rates of rise per minute from the sample times', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const readings: Reading[] = [];
    client.onData((r) => readings.push(r));
    const t0 = Date.now();
    socket.receive({ type: 'data', bt: 150, et: 200, burner: 40, airPressure: 110, drumSpeed: 45, extras: [{ key: 'inletTemp', value: 230 }], timestamp: t0 });
    socket.receive({ type: 'data', bt: 155, et: 199, burner: 40, timestamp: t0 + 30_000 });
    socket.receive({ type: 'data', bt: 156, et: 199, timestamp: t0 + 30_000 }); // same instant: no rise
    expect(readings[0]).toEqual({ bt: 150, et: 200, btRor: 0, etRor: 0, timestamp: t0, burner: 40, airPressure: 110, drumSpeed: 45, extras: [{ key: 'inletTemp', value: 230 }] });
    expect(readings[1]).toMatchObject({ btRor: 10, etRor: -2, timestamp: t0 + 30_000 });
    expect(readings[1].extras).toBeUndefined();
    expect(readings[2]).toMatchObject({ btRor: 0, etRor: 0 });
    expect(client.getLatestData()).toEqual({ bt: 156, et: 199, burner: 0, airPressure: 0, drumSpeed: 0, timestamp: Date.now(), btRor: 0, etRor: 0 });
  });

  it('stamps a reading without timestamp with its arrival and rounds rises to one decimal', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const readings: Reading[] = [];
    client.onData((r) => readings.push(r));
    socket.receive({ type: 'data', bt: 100, et: 100 });
    await vi.advanceTimersByTimeAsync(7000);
    socket.receive({ type: 'data', bt: 101, et: 100.5 });
    expect(readings[0].timestamp).toBe(Date.now() - 7000);
    expect(readings[1].timestamp).toBe(Date.now());
    expect(readings[1].btRor).toBe(8.6);
    expect(readings[1].etRor).toBe(4.3);
  });

  it('starts rises from 0 after the roaster reconnects, and says why it went', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const readings: Reading[] = [];
    const reasons: string[] = [];
    client.onData((r) => readings.push(r));
    client.onDisconnect((r) => reasons.push(r));
    socket.receive({ type: 'data', bt: 100, et: 100, timestamp: 0 });
    socket.receive({ type: 'disconnected' });
    expect(reasons).toEqual(['로스터 연결 끊김']);
    expect(client.isConnected()).toBe(false);
    socket.receive({ type: 'data', bt: 120, et: 100, timestamp: 60_000 });
    expect(readings[1].btRor).toBe(0);
  });
});

describe('bridge messages', () => {
  it('maps roaster errors to their texts and reports connects', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const results: Array<[boolean, string | undefined]> = [];
    client.onRoasterConnectResult((ok, message) => results.push([ok, message]));
    socket.receive({ type: 'error', message: 'connect ECONNREFUSED 192.168.0.20:502' });
    socket.receive({ type: 'error', message: 'S7: object does not exist' });
    socket.receive({ type: 'connected' });
    expect(results).toEqual([
      [false, '로스터가 연결을 거부했습니다 (192.168.0.20:502) — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.'],
      [false, 'S7: object does not exist'],
      [true, undefined],
    ]);
  });

  it("gives an English page the bridge's error and acknowledgement texts in English", async () => {
    const client = createBridgeClient({ createSocket: factory.createSocket, clock: systemClock, timers: realTimers, locale: () => 'en' });
    const socket = await openClient(client);
    const results: Array<[boolean, string | undefined]> = [];
    client.onRoasterConnectResult((ok, message) => results.push([ok, message]));
    const acks: Array<string | undefined> = [];
    client.onControlAck((ack) => acks.push(ack.message));
    socket.receive({ type: 'error', message: 'connect ETIMEDOUT 10.0.0.9:502' });
    socket.receive({ type: 'controlAck', control: 'gas', value: 50, ok: false, verified: false, message: '로스터가 연결되어 있지 않습니다.' });
    expect(results).toEqual([[false, 'Roaster connection timed out (10.0.0.9:502) — no answer. Check the IP address and the network.']]);
    expect(acks).toEqual(['The roaster is not connected.']);
  });

  it('reports an outdated bridge and keeps its version', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const outdated = vi.fn();
    client.onOutdatedBridge(outdated);
    expect(client.getBridgeProtocolVersion()).toBeNull();
    socket.receive({ type: 'hello', version: 1 });
    expect(outdated).not.toHaveBeenCalled();
    socket.receive({ type: 'hello', version: 0 });
    expect(outdated).toHaveBeenCalledWith(0, 1);
    expect(client.getBridgeProtocolVersion()).toBe(0);
  });

  it('ignores unknown types, logs frames that are not JSON, and survives a throwing listener', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const readings: Reading[] = [];
    client.onData(() => {
      throw new Error('screen bug');
    });
    client.onData((r) => readings.push(r));
    socket.receive({ type: 'status', anything: 1 });
    socket.receive('{not json');
    socket.receive({ type: 'data', bt: 1, et: 2 });
    expect(logs).toHaveLength(1);
    expect(readings).toHaveLength(1);
  });

  it('ignores everything a replaced socket still delivers', async () => {
    const client = makeClient();
    const old = await openClient(client);
    old.receive({ type: 'disconnected' }); // marks the client not connected, so connect() opens a new socket
    const reasons: string[] = [];
    const readings: Reading[] = [];
    client.onDisconnect((r) => reasons.push(r));
    client.onData((r) => readings.push(r));
    const fresh = client.connect();
    factory.last().open();
    await fresh;
    old.onmessage?.({ data: JSON.stringify({ type: 'data', bt: 1, et: 1 }) });
    old.onclose?.({});
    expect(readings).toEqual([]);
    expect(reasons).toEqual([]);
    expect(client.isConnected()).toBe(true);
  });
});

describe('automatic reconnects', () => {
  it('backs off about 1, 2, 4, 8, 16 and then 30 s', () => {
    expect([1, 2, 3, 4, 5, 6, 7, 20, 60].map(reconnectBaseDelay)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000]);
  });

  it.each([
    ['lowest jitter', 0, [850, 1700, 3400, 6800, 13600, 25500, 25500]],
    ['no jitter', 0.5, [1000, 2000, 4000, 8000, 16000, 30000, 30000]],
    ['highest jitter', 1, [1150, 2300, 4600, 9200, 18400, 34500, 34500]],
  ])('schedules attempts with a target (%s)', async (_name, random, delays) => {
    const client = makeClient(() => random);
    client.connectToRoaster('192.168.0.2', 502, { protocol: 'modbus-tcp' });
    const socket = await openClient(client);
    const seen: Array<[number, number, number]> = [];
    const reasons: string[] = [];
    client.onReconnecting((attempt, maximum, delay) => seen.push([attempt, maximum, delay]));
    client.onDisconnect((r) => reasons.push(r));
    socket.close();
    await flush();
    expect(reasons).toEqual(['WebSocket 연결 끊김']);
    for (let i = 0; i < delays.length; i += 1) {
      expect(seen[i]).toEqual([i + 1, 60, delays[i]]);
      const before = factory.sockets.length;
      await vi.advanceTimersByTimeAsync(delays[i] - 1);
      expect(factory.sockets.length).toBe(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(factory.sockets.length).toBe(before + 1);
      factory.last().fail(); // the bridge is still down
      await flush();
    }
  });

  it('gives up after five attempts without a target', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    const failed = vi.fn();
    const maxima: number[] = [];
    client.onReconnectFailed(failed);
    client.onReconnecting((_attempt, maximum) => maxima.push(maximum));
    socket.close();
    for (let i = 0; i < 10; i += 1) {
      await vi.advanceTimersByTimeAsync(31_000);
      factory.last().fail();
    }
    await flush();
    expect(maxima).toEqual([5, 5, 5, 5, 5]);
    expect(failed).toHaveBeenCalledWith(5);
    expect(failed).toHaveBeenCalledTimes(1);
    expect(factory.sockets).toHaveLength(6);
  });

  it('resets the count once a socket opens again and resends hello and the target', async () => {
    const client = makeClient();
    client.connectToRoaster('192.168.0.2', 502);
    const socket = await openClient(client);
    const attempts: number[] = [];
    client.onReconnecting((attempt) => attempts.push(attempt));
    socket.close();
    await vi.advanceTimersByTimeAsync(1000);
    factory.last().fail();
    await vi.advanceTimersByTimeAsync(2000);
    factory.last().open();
    await flush();
    expect(factory.last().sent).toEqual([{ type: 'hello', protocolVersion: 1 }, { type: 'connect', ip: '192.168.0.2', port: 502 }]);
    factory.last().close();
    await flush();
    expect(attempts).toEqual([1, 2, 1]);
  });

  it('stops reconnecting after an explicit disconnect', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    socket.close();
    await flush();
    client.disconnect();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(factory.sockets).toHaveLength(1);
    expect(client.isConnected()).toBe(false);
  });
});

describe('data watchdog', () => {
  it('never fires while data arrives every second', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    client.connectToRoaster('192.168.0.2', 502);
    for (let i = 0; i < 30; i += 1) {
      socket.receive({ type: 'data', bt: 100 + i, et: 100 });
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(factory.sockets).toHaveLength(1);
    expect(socket.readyState).toBe(1);
  });

  it('recycles the socket after 8 s of silence and resends hello and the target', async () => {
    const client = makeClient();
    const socket = await openClient(client);
    client.connectToRoaster('192.168.0.2', 502);
    socket.receive({ type: 'data', bt: 100, et: 100 });
    await vi.advanceTimersByTimeAsync(8000);
    expect(socket.readyState).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(socket.readyState).toBe(3);
    await vi.advanceTimersByTimeAsync(1000); // first reconnect delay
    expect(factory.sockets).toHaveLength(2);
    factory.last().open();
    await flush();
    expect(factory.last().sent).toEqual([{ type: 'hello', protocolVersion: 1 }, { type: 'connect', ip: '192.168.0.2', port: 502 }]);
    expect(logs.some((l) => l.includes('데이터 수신 없음'))).toBe(true);
  });

  it('stops after 40 recoveries in a row and reports the count', async () => {
    const client = makeClient();
    client.connectToRoaster('192.168.0.2', 502); // opening with a target starts the silence clock
    await openClient(client);
    const failed = vi.fn();
    client.onReconnectFailed(failed);
    for (let i = 0; i < 41; i += 1) {
      const socket = factory.last();
      await vi.advanceTimersByTimeAsync(10_000); // silence, then the watchdog closes the socket
      expect(socket.readyState).toBe(3);
      await vi.advanceTimersByTimeAsync(1500); // reconnect
      if (i < 40) {
        factory.last().open();
        await flush();
      }
    }
    expect(failed).toHaveBeenCalledWith(41);
    const sockets = factory.sockets.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(factory.sockets.length).toBe(sockets);
  });

  it('data resets the recovery count', async () => {
    const client = makeClient();
    client.connectToRoaster('192.168.0.2', 502); // opening with a target starts the silence clock
    await openClient(client);
    const failed = vi.fn();
    client.onReconnectFailed(failed);
    for (let i = 0; i < 60; i += 1) {
      await vi.advanceTimersByTimeAsync(10_000);
      await vi.advanceTimersByTimeAsync(1500);
      factory.last().open();
      factory.last().receive({ type: 'data', bt: 1, et: 1 });
      await flush();
    }
    expect(failed).not.toHaveBeenCalled();
  });
});

describe('controls', () => {
  it.each([
    ['airflow', 200, 150],
    ['airflow', 10, 80],
    ['gas', -5, 0],
    ['gas', 42.5, 42.5],
    ['drumSpeed', 60, 55],
    ['drumSpeed', 30, 35],
  ] as const)('%s %d is sent as %d', async (control, value, sent) => {
    const client = makeClient();
    const socket = await openClient(client);
    client.sendControlValue(control, value);
    expect(socket.sent[1]).toEqual({ type: 'control', control, value: sent });
  });

  it('takes only ranges with numeric bounds in order, and restores the defaults on a new socket', async () => {
    const client = makeClient();
    let socket = await openClient(client);
    client.setControlRanges({ airflow: { min: 60, max: 40 }, gas: { min: 10, max: 90 }, drumSpeed: { min: 40 } });
    expect(client.getControlRanges()).toEqual({ gas: { min: 10, max: 90 }, airflow: { min: 80, max: 150 }, drumSpeed: { min: 35, max: 55 } });
    client.sendControlValue('gas', 95);
    expect(socket.sent.at(-1)).toMatchObject({ value: 90 });
    socket.receive({ type: 'disconnected' });
    socket = await openClient(client);
    client.sendControlValue('gas', 95);
    expect(socket.sent.at(-1)).toMatchObject({ value: 95 });
  });

  it('drops control values while the socket is not open', async () => {
    const client = makeClient();
    client.sendControlValue('gas', 50);
    expect(await client.sendControlValueAwaited('gas', 50)).toEqual({ status: 'not-connected' });
    expect(factory.sockets).toHaveLength(0);
  });

  it('waits for the acknowledgement of its own control', async () => {
    const client = makeClient();
    const socket = await openClient(client);

    const applied = client.sendControlValueAwaited('gas', 60);
    socket.receive({ type: 'controlAck', control: 'airflow', value: 100, ok: false, verified: false });
    socket.receive({ type: 'controlAck', control: 'gas', value: 60, ok: true, verified: true });
    expect(await applied).toEqual({ status: 'applied', verified: true });

    const failed = client.sendControlValueAwaited('drumSpeed', 45);
    socket.receive({ type: 'controlAck', control: 'drumSpeed', value: 45, ok: false, verified: false, message: '쓸 위치가 없습니다' });
    expect(await failed).toEqual({ status: 'failed', message: '쓸 위치가 없습니다' });

    const silent = client.sendControlValueAwaited('airflow', 100, 3000);
    await vi.advanceTimersByTimeAsync(2999);
    socket.receive({ type: 'controlAck', control: 'gas', value: 1, ok: true, verified: true });
    await vi.advanceTimersByTimeAsync(1);
    expect(await silent).toEqual({ status: 'unverified' });
  });
});

describe('isBridgeAvailable', () => {
  it('is true on open and closes the probe', async () => {
    const client = makeClient();
    const probe = client.isBridgeAvailable();
    factory.last().open();
    expect(await probe).toBe(true);
    expect(factory.last().readyState).toBe(3);
    expect(client.isConnected()).toBe(false);
  });

  it('is false on error or when nothing opens within 2 s', async () => {
    const client = makeClient();
    const refused = client.isBridgeAvailable();
    factory.last().fail();
    expect(await refused).toBe(false);
    const silent = client.isBridgeAvailable();
    await vi.advanceTimersByTimeAsync(2000);
    expect(await silent).toBe(false);
  });
});
