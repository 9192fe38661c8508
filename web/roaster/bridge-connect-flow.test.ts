import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createBridgeClient, type BridgeClient } from './bridge-client';
import {
  BRIDGE_FLOW_TEXTS,
  connectNetworkRoaster,
  filterBridgeReading,
  type NetworkRoasterFlowDeps,
  type NetworkRoasterTarget,
  type NoticeKind,
} from './bridge-connect-flow';
import { fakeSocketFactory } from './bridge-fake-socket';
import { createConnectionDiagnostics, type DiagnosticRow } from './connection-diagnostics';
import { realTimers, systemClock } from './effects';
import type { Reading } from './reading';

const TARGET: NetworkRoasterTarget = {
  ip: '192.168.0.2',
  port: 3000,
  options: { protocol: 'modbus-tcp', registers: { bt: { functionCode: 3, address: 3, scale: 0.1 } } },
  controlRanges: { gas: { min: 0, max: 100 }, airflow: { min: 0, max: 1000 }, drumSpeed: { min: 0, max: 100 } },
  brand: 'Easyster',
  model: 'Smart',
};

let factory: ReturnType<typeof fakeSocketFactory>;
let client: BridgeClient;
let notices: Array<[NoticeKind, string]>;
let readings: Reading[];
let inputs: Array<Record<string, number | undefined>>;
let connectedMarks: number;
let rows: DiagnosticRow[];

function deps(overrides: Partial<NetworkRoasterFlowDeps> = {}): NetworkRoasterFlowDeps {
  return {
    client,
    diagnostics: createConnectionDiagnostics({
      clock: systemClock,
      timers: realTimers,
      sessionStore: null,
      environment: () => ({ userAgent: 'test', webdriver: false, renderer: null, webSerial: false, isDesktopApp: false }),
      sink: (row) => void rows.push(row),
    }),
    timers: realTimers,
    screen: 'dashboard',
    isDesktopApp: false,
    blockedBrowser: false,
    ui: {
      notify: (kind, text) => notices.push([kind, text]),
      onReading: (r) => readings.push(r),
      setControlInputs: (v) => inputs.push(v),
      markConnected: () => (connectedMarks += 1),
    },
    ...overrides,
  };
}

// Answers every probe and socket the way a running bridge does.
function bridgeAnswers(open: boolean) {
  const original = factory.createSocket;
  client = createBridgeClient({
    createSocket: (url) => {
      const socket = original(url);
      void Promise.resolve().then(() => (open ? socket.open() : socket.fail()));
      return socket;
    },
    clock: systemClock,
    timers: realTimers,
    random: () => 0.5,
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_700_000_000_000 });
  factory = fakeSocketFactory();
  notices = [];
  readings = [];
  inputs = [];
  connectedMarks = 0;
  rows = [];
});
afterEach(() => vi.useRealTimers());

describe('bridge not reachable', () => {
  it.each([
    ['desktop application', { isDesktopApp: true }, BRIDGE_FLOW_TEXTS.embeddedStarting, 7, 'bridge-starting'],
    ['Safari or Firefox over https', { blockedBrowser: true }, BRIDGE_FLOW_TEXTS.blockedBrowser, 1, 'bridge-blocked'],
    ['other browsers', {}, BRIDGE_FLOW_TEXTS.notRunning, 1, 'bridge-not-running'],
  ])('%s', async (_name, overrides, text, probes, failure) => {
    bridgeAnswers(false);
    const flow = connectNetworkRoaster(deps(overrides), TARGET);
    await vi.advanceTimersByTimeAsync(10_000);
    const session = await flow;
    expect(session).toMatchObject({ ok: false, failure });
    expect(notices).toEqual([['error', text]]);
    expect(factory.sockets).toHaveLength(probes);
  });

  it('the desktop application keeps probing while its bridge starts', async () => {
    let answer = false;
    const original = factory.createSocket;
    client = createBridgeClient({
      createSocket: (url) => {
        const socket = original(url);
        void Promise.resolve().then(() => (answer ? socket.open() : socket.fail()));
        return socket;
      },
      clock: systemClock,
      timers: realTimers,
    });
    const flow = connectNetworkRoaster(deps({ isDesktopApp: true }), TARGET);
    await vi.advanceTimersByTimeAsync(1200);
    answer = true;
    await vi.advanceTimersByTimeAsync(500);
    factory.last().receive({ type: 'connected' });
    expect((await flow).ok).toBe(true);
  });
});

describe('bridge reachable', () => {
  it('sends the target, reports the roaster and feeds filtered readings', async () => {
    bridgeAnswers(true);
    const flow = connectNetworkRoaster(deps(), TARGET);
    await vi.advanceTimersByTimeAsync(0);
    const socket = factory.last();
    expect(socket.sent).toEqual([
      { type: 'hello', protocolVersion: 1 },
      { type: 'connect', ip: '192.168.0.2', port: 3000, protocol: 'modbus-tcp', registers: TARGET.options.registers },
    ]);
    socket.receive({ type: 'connected' });
    const session = await flow;
    expect(session.ok).toBe(true);
    expect(connectedMarks).toBe(1);
    expect(notices).toEqual([['success', '로스터에 연결되었습니다!']]);
    expect(rows.map((r) => r.event)).toEqual(['connect_attempt_started', 'connect_succeeded']);
    expect(rows[0].params).toMatchObject({ path: 'bridge', brand: 'Easyster', model: 'Smart' });

    const t0 = Date.now();
    socket.receive({ type: 'data', bt: 150, et: 180, burner: 40, airPressure: 120, drumSpeed: 45, timestamp: t0 });
    socket.receive({ type: 'data', bt: 290, et: 181, burner: -1, airPressure: 121, drumSpeed: 46, timestamp: t0 + 1000 });
    expect(inputs).toEqual([{ gas: 40, airflow: 120, drumSpeed: 45 }]);
    expect(readings[1]).toMatchObject({ bt: 165, et: 181, burner: 40, airPressure: 121 });
    expect(readings[1].btRor).toBe(120); // 8400 °C/min clamped for display

    session.stop();
    socket.receive({ type: 'data', bt: 151, et: 181, timestamp: t0 + 2000 });
    expect(readings).toHaveLength(2);
  });

  it('turns a °F roaster into °C before the filters, which would otherwise hold BT below 300', async () => {
    bridgeAnswers(true);
    const flow = connectNetworkRoaster(deps(), { ...TARGET, temperatureUnit: 'F' });
    await vi.advanceTimersByTimeAsync(0);
    const socket = factory.last();
    socket.receive({ type: 'connected' });
    await flow;
    const t0 = Date.now();
    socket.receive({ type: 'data', bt: 392, et: 446, extras: [{ key: 'inletTemp', value: 482 }], timestamp: t0 });
    socket.receive({ type: 'data', bt: 392.9, et: 446, timestamp: t0 + 1000 });
    expect(readings.map((r) => [r.bt, r.et])).toEqual([[200, 230], [200.5, 230]]);
    expect(readings[0].extras).toEqual([{ key: 'inletTemp', value: 250 }]);
    expect(readings[1].btRor).toBe(30); // 54 °F/min
  });

  it('shows the mapped roaster error', async () => {
    bridgeAnswers(true);
    const flow = connectNetworkRoaster(deps(), TARGET);
    await vi.advanceTimersByTimeAsync(0);
    factory.last().receive({ type: 'error', message: 'connect EHOSTUNREACH 192.168.0.2:3000' });
    const text = '로스터에 연결할 수 없습니다 (192.168.0.2:3000) — 네트워크에서 로스터를 찾지 못했어요. 전원·IP·같은 공유기 여부를 확인하세요.';
    expect(await flow).toMatchObject({ ok: false, failure: 'roaster', message: text });
    expect(notices).toEqual([['error', text]]);
  });

  it('the live screen gives up after 12 s; the dashboard keeps waiting', async () => {
    bridgeAnswers(true);
    const live = connectNetworkRoaster(deps({ screen: 'live' }), TARGET);
    await vi.advanceTimersByTimeAsync(12_000);
    const given = await live;
    expect(given).toMatchObject({ ok: false, failure: 'roaster' });
    expect(given).not.toHaveProperty('message');
    expect(notices).toEqual([['error', '로스터 연결 중 오류가 발생했습니다.']]);

    notices = [];
    let settled = false;
    const dashboard = connectNetworkRoaster(deps(), TARGET).then((s) => {
      settled = true;
      return s;
    });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(settled).toBe(false);
    const open = factory.sockets.filter((socket) => socket.readyState === 1);
    expect(open).toHaveLength(1); // the socket the live screen opened, reused
    open[0].receive({ type: 'connected' });
    expect((await dashboard).ok).toBe(true);
  });

  it('the live screen hands over the profile control ranges and warns about an outdated bridge', async () => {
    bridgeAnswers(true);
    const flow = connectNetworkRoaster(deps({ screen: 'live' }), TARGET);
    await vi.advanceTimersByTimeAsync(0);
    const socket = factory.last();
    socket.receive({ type: 'hello', version: 0 });
    socket.receive({ type: 'connected' });
    await flow;
    client.sendControlValue('airflow', 900);
    expect(socket.sent.at(-1)).toEqual({ type: 'control', control: 'airflow', value: 900 });
    expect(notices).toContainEqual(['warning', 'Crema Bridge 버전이 오래되었습니다. 최신 버전으로 업데이트해주세요.']);
  });

  it('the dashboard shows reconnects and their end', async () => {
    bridgeAnswers(true);
    const flow = connectNetworkRoaster(deps(), { ...TARGET });
    await vi.advanceTimersByTimeAsync(0);
    factory.last().receive({ type: 'connected' });
    await flow;
    notices = [];
    factory.last().close();
    await vi.advanceTimersByTimeAsync(0);
    expect(notices).toEqual([
      ['error', 'WebSocket 연결 끊김'],
      ['info', '재연결 시도 중입니다... (1/60)'],
    ]);
  });
});

describe('filterBridgeReading', () => {
  it('holds back spikes and keeps the previous control value when a new one is implausible', () => {
    const first: Reading = { bt: 200, et: 220, btRor: 9, etRor: 3, timestamp: 0, burner: 50, drumSpeed: 45 };
    expect(filterBridgeReading(null, first)).toEqual(first);
    const next = filterBridgeReading(first, { bt: 400, et: 221, btRor: -90, etRor: 3, timestamp: 2000, burner: Number.NaN, drumSpeed: 46 });
    expect(next).toMatchObject({ bt: 200, et: 221, btRor: -60, burner: 50, drumSpeed: 46 });
    expect('airPressure' in next).toBe(false);
  });
});
