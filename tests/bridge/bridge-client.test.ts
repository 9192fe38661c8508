// The page's bridge client against the real crema-bridge and roaster-sim over loopback.
import { afterEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { createBridgeClient, type BridgeClient, type BridgeSocket } from '../../web/roaster/bridge-client';
import { realTimers, systemClock, type Timers } from '../../web/roaster/effects';
import type { Reading } from '../../web/roaster/reading';
import { startBridge } from '../lib/bridge-process.mjs';
import { freePort } from '../lib/ports.mjs';
import { cleanups, runCleanups, sleep, track } from '../lib/processes.mjs';
import { startSim } from '../lib/roaster-sim.mjs';

afterEach(runCleanups);

function client(port: number, timers: Timers = realTimers, logs: string[] = []): BridgeClient {
  const c = createBridgeClient({
    url: `ws://127.0.0.1:${port}`,
    createSocket: (url) => new WebSocket(url) as unknown as BridgeSocket,
    clock: systemClock,
    timers,
    log: (message) => logs.push(message),
  });
  cleanups.push(() => c.disconnect());
  return c;
}

function next<T extends unknown[]>(subscribe: (listener: (...args: T) => void) => () => void, timeoutMs = 10_000): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      unsubscribe();
      reject(new Error('timed out'));
    }, timeoutMs);
    const unsubscribe = subscribe((...args) => {
      clearTimeout(timer);
      unsubscribe();
      resolve(args);
    });
  });
}

async function readings(c: BridgeClient, count: number, accept: (r: Reading) => boolean = () => true): Promise<Reading[]> {
  const got: Reading[] = [];
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`only ${got.length} readings`)), 15_000);
    const unsubscribe = c.onData((r) => {
      if (!accept(r)) return;
      got.push(r);
      if (got.length < count) return;
      clearTimeout(timer);
      unsubscribe();
      resolve();
    });
  });
  return got;
}

// Timers that run a hundred times faster and remember every delay asked for.
function quickTimers(): Timers & { asked: number[] } {
  const asked: number[] = [];
  return {
    asked,
    setTimeout: (callback, ms) => {
      asked.push(ms);
      return setTimeout(callback, ms / 100);
    },
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

const MODBUS_PLAN = { protocol: 'modbus-tcp' as const, registers: { slaveId: 1, bt: { functionCode: 3, address: 0, scale: 0.1 }, et: { functionCode: 3, address: 1, scale: 0.1 } } };

describe('bridge client against crema-bridge and roaster-sim', () => {
  it('connects, learns the version and streams readings with rates of rise', async (ctx) => {
    const sim = await track(startSim(['tcp', '--port', '0']));
    if (!sim) return ctx.skip();
    await sim.command('set bt 180');
    await sim.command('set et 200');
    const bridge = await track(startBridge());
    const c = client(bridge.port);
    expect(await c.connect()).toBe(true);
    await sleep(100);
    expect(c.getBridgeProtocolVersion()).toBe(1);

    const result = next(c.onRoasterConnectResult);
    c.connectToRoaster('127.0.0.1', sim.port, MODBUS_PLAN);
    expect(await result).toEqual([true]);
    const [first] = await readings(c, 1);
    expect(first).toMatchObject({ bt: 180, et: 200 });

    await sim.command('set bt 181');
    const [jump, steady] = await readings(c, 2, (r) => r.bt === 181);
    // One degree since the previous reading, half a second or so before.
    expect(jump.btRor).toBeGreaterThan(30);
    expect(jump.etRor).toBe(0);
    expect(steady.btRor).toBe(0);
    expect(steady.timestamp).toBeGreaterThan(jump.timestamp);
    expect(c.getLatestData()).toMatchObject({ bt: 181, et: 200 });
  });

  it('reports a roaster that goes away as 로스터 연결 끊김 with the reset text', async (ctx) => {
    const sim = await track(startSim(['tcp', '--port', '0']));
    if (!sim) return ctx.skip();
    const bridge = await track(startBridge());
    const c = client(bridge.port);
    await c.connect();
    c.connectToRoaster('127.0.0.1', sim.port, MODBUS_PLAN);
    await readings(c, 1);
    const lost = next(c.onDisconnect);
    const failure = next(c.onRoasterConnectResult);
    await sim.command('reset');
    const [ok, text] = await failure;
    expect(ok).toBe(false);
    expect(text).toBe(`로스터와의 연결이 끊어졌습니다 (127.0.0.1:${sim.port}) — 잠시 후 다시 시도해주세요.`);
    expect(await lost).toEqual(['로스터 연결 끊김']);
  });

  it('maps a refused roaster and a silent one to their texts', async (ctx) => {
    const sim = await track(startSim(['tcp', '--port', '0']));
    if (!sim) return ctx.skip();
    const bridge = await track(startBridge(['--port', '0', '--io-timeout-ms', '300']));
    const c = client(bridge.port);
    await c.connect();

    const closed = await freePort();
    let result = next(c.onRoasterConnectResult);
    c.connectToRoaster('127.0.0.1', closed, MODBUS_PLAN);
    expect(await result).toEqual([false, `로스터가 연결을 거부했습니다 (127.0.0.1:${closed}) — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.`]);

    c.connectToRoaster('127.0.0.1', sim.port, MODBUS_PLAN);
    await readings(c, 1);
    result = next(c.onRoasterConnectResult);
    await sim.command('stall on');
    expect(await result).toEqual([false, `로스터 연결 시간 초과 (127.0.0.1:${sim.port}) — 응답이 없어요. IP·네트워크 상태를 확인하세요.`]);
  });

  it('a killed bridge is a lost socket, reconnected with hello and the target once it is back', async (ctx) => {
    const sim = await track(startSim(['tcp', '--port', '0']));
    if (!sim) return ctx.skip();
    const port = await freePort();
    let bridge = await startBridge(['--port', String(port)]);
    cleanups.push(() => bridge.stop());
    const c = client(port);
    await c.connect();
    c.connectToRoaster('127.0.0.1', sim.port, MODBUS_PLAN);
    await readings(c, 1);

    const lost = next(c.onDisconnect);
    const reconnecting = next(c.onReconnecting);
    bridge.child.kill('SIGKILL');
    expect(await lost).toEqual(['WebSocket 연결 끊김']);
    const [attempt, maximum, delay] = await reconnecting;
    expect([attempt, maximum]).toEqual([1, 60]);
    expect(delay).toBeGreaterThanOrEqual(850);
    expect(delay).toBeLessThanOrEqual(1150);

    bridge = await startBridge(['--port', String(port)]);
    const reopened = next(c.onConnect, 40_000);
    await reopened;
    // The bridge knows nothing of the old target; readings only come back because it was sent again.
    await readings(c, 1);
    expect(c.isConnected()).toBe(true);
  });

  it('backs off about 1, 2, 4, 8 and 16 s against a bridge that stays down, then gives up', async () => {
    const port = await freePort();
    const bridge = await startBridge(['--port', String(port)]);
    const timers = quickTimers();
    const c = client(port, timers);
    expect(await c.connect()).toBe(true);
    const delays: number[] = [];
    c.onReconnecting((_attempt, _max, ms) => delays.push(ms));
    const failed = next(c.onReconnectFailed, 20_000);
    await bridge.stop();
    expect(await failed).toEqual([5]);
    expect(delays).toHaveLength(5);
    [1000, 2000, 4000, 8000, 16000].forEach((base, i) => {
      expect(delays[i]).toBeGreaterThanOrEqual(base * 0.85);
      expect(delays[i]).toBeLessThanOrEqual(base * 1.15);
    });
  });

  it('recycles the socket after 8 s without data and resumes once data flows', async (ctx) => {
    const sim = await track(startSim(['tcp', '--port', '0']));
    if (!sim) return ctx.skip();
    const bridge = await track(startBridge(['--port', '0', '--io-timeout-ms', '300']));
    const logs: string[] = [];
    const c = client(bridge.port, realTimers, logs);
    c.connectToRoaster('127.0.0.1', sim.port, MODBUS_PLAN);
    await c.connect();
    await readings(c, 1);
    await sim.command('stall on');
    const stalledAt = Date.now();
    // The bridge gives up on the silent roaster first; the page's watchdog then recycles its socket.
    expect(await next(c.onDisconnect, 15_000)).toEqual(['로스터 연결 끊김']);
    await next(c.onConnect, 15_000);
    expect(Date.now() - stalledAt).toBeGreaterThan(8000);
    expect(logs.some((l) => l.includes('데이터 수신 없음'))).toBe(true);
    await sim.command('stall off');
    await readings(c, 1);
  });
});
