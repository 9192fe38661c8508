import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { StoredMachine } from '../../machines/machine-record';
import { createBridgeClient } from '../../roaster/bridge-client';
import { FakeBridgeSocket } from '../../roaster/bridge-fake-socket';
import { createConnectionDiagnostics, type DiagnosticRow } from '../../roaster/connection-diagnostics';
import type { ConnectResult, MachineLink } from '../../roaster/links/machine-link';
import type { PhidgetSource } from '../../roaster/links/phidget';
import type { SerialManager } from '../../roaster/links/serial';
import type { LatestValues, PollConfig, PollHistoryEntry } from '../../roaster/modbus-poller';
import type { Reading } from '../../roaster/reading';
import type { WebSerialPort } from '../../roaster/serial-ports';
import { describePort, type DetectedPort } from '../../roaster/usb-adapters';
import { SimulationSource } from '../session/simulation';
import { createHarness, reading, type Harness } from '../session/testing/session-harness';
import { createMachineConnector, type ConnectMachineDeps, type MachineConnector } from './connect-machine';
import { simulatedMachine } from './simulation-link';

// ---- narrow fakes ----

class FakeSerial implements SerialManager {
  connected = false;
  reconnectPending = false;
  answer = true;
  throws: Error | null = null;
  connects: Array<{ config: PollConfig; auto: boolean; port?: WebSerialPort }> = [];
  disconnects = 0;
  config: PollConfig | null = null;
  history: PollHistoryEntry[] = [];
  latest: LatestValues = { bt: 0, et: 0, btRor: 0, etRor: 0, gas: null, airflow: null, drumSpeed: null };
  private readonly data = new Set<(r: Reading) => void>();
  private readonly watchers = new Set<() => void>();
  release: (() => void) | null = null;

  isConnected = () => this.connected;
  getSnapshot = () => ({ connected: this.connected, reconnectPending: this.reconnectPending });
  getConfig = () => this.config;
  getLatest = () => this.latest;

  async connect(config: PollConfig, auto = false, port?: WebSerialPort): Promise<boolean> {
    this.connects.push({ config, auto, port });
    if (this.throws) throw this.throws;
    // Held open until the test lets it finish, when it asked to.
    if (this.release === null) return this.finish(config);
    await new Promise<void>((resolve) => (this.release = resolve));
    return this.finish(config);
  }

  private finish(config: PollConfig): boolean {
    if (!this.answer) return false;
    this.connected = true;
    this.config = config;
    return true;
  }

  async autoConnect(): Promise<boolean> {
    return false;
  }

  async disconnect(): Promise<void> {
    this.disconnects += 1;
    this.connected = false;
    this.changed();
  }

  onData(listener: (r: Reading) => void) {
    this.data.add(listener);
    return () => this.data.delete(listener);
  }

  subscribe(listener: () => void) {
    this.watchers.add(listener);
    return () => this.watchers.delete(listener);
  }

  emit(r: Reading): void {
    this.data.forEach((l) => l(r));
  }

  changed(): void {
    this.watchers.forEach((l) => l());
  }
}

class FakePhidget implements PhidgetSource {
  answer = true;
  connected = false;
  disconnects = 0;
  private readonly data = new Set<(r: Reading) => void>();
  connect = async () => (this.connected = this.answer);
  isConnected = () => this.connected;
  async disconnect() {
    this.disconnects += 1;
    this.connected = false;
  }
  onData(listener: (r: Reading) => void) {
    this.data.add(listener);
    return () => this.data.delete(listener);
  }
  emit(r: Reading) {
    this.data.forEach((l) => l(r));
  }
}

// 'probe-only': the probe's socket opens, the client's own does not.
type BridgeAnswer = 'connected' | 'silent' | 'down' | 'probe-only' | { error: string };

// The real bridge client over a stand-in socket that answers as a running bridge would.
function fakeBridge(h: Harness, answer: BridgeAnswer) {
  const sockets: FakeBridgeSocket[] = [];
  const client = createBridgeClient({
    createSocket: (url) => {
      const socket = new FakeBridgeSocket(url);
      sockets.push(socket);
      const send = socket.send.bind(socket);
      socket.send = (data: string) => {
        send(data);
        const message = JSON.parse(data) as { type: string; control?: string; value?: number };
        if (message.type === 'connect' && answer === 'connected') queueMicrotask(() => socket.receive({ type: 'connected' }));
        if (message.type === 'connect' && typeof answer === 'object') {
          queueMicrotask(() => socket.receive({ type: 'error', message: answer.error }));
        }
        if (message.type === 'control') {
          queueMicrotask(() => socket.receive({ type: 'controlAck', control: message.control, value: message.value, ok: true, verified: true }));
        }
      };
      const opens = answer !== 'down' && !(answer === 'probe-only' && sockets.length > 1);
      queueMicrotask(() => (opens ? socket.open() : socket.fail()));
      return socket;
    },
    clock: h.time,
    timers: h.time,
    random: () => 0.5,
  });
  return { client, sockets, last: () => sockets[sockets.length - 1] };
}

// ---- fixtures ----

const SERIAL: StoredMachine = {
  name: 'Main',
  preset: 'custom',
  connection_type: 'serial',
  serial_type: 'ASCII',
  serial_port: '/dev/ttyUSB0',
  baud_rate: 19200,
  bt_enabled: true,
  et_enabled: true,
  bt_settings: { slaveId: 1, readMethod: 'FC3', address: 0, decimals: 1 },
  et_settings: { slaveId: 1, readMethod: 'FC3', address: 1, decimals: 1 },
};
const SIMULATION: StoredMachine = { name: 'Sim', preset: 'simulation', connection_type: 'tcp' };
const PHIDGET: StoredMachine = { name: 'Board', preset: 'giesen', connection_type: 'phidget', phidget_settings: { serverAddress: '127.0.0.1', serverPort: 8989 } };
const GIESEN: StoredMachine = { name: 'W6', preset: 'giesen', connection_type: 'serial', giesen_settings: { roasterIp: '127.0.0.1', port: 1102, clientIp: '', subnetMask: '255.255.255.0' } };
const TCP: StoredMachine = {
  name: 'Net',
  preset: 'catalog',
  connection_type: 'tcp',
  giesen_settings: { roasterIp: '127.0.0.1', port: 1502, clientIp: '', subnetMask: '255.255.255.0' },
  bt_enabled: true,
  bt_settings: { slaveId: 1, readMethod: 'FC3', address: 0, decimals: 1 },
};

let h: Harness;
let serial: FakeSerial;
let phidget: FakePhidget;
let bridge: ReturnType<typeof fakeBridge>;
let rows: DiagnosticRow[];
let simulations: string[];
let granted: DetectedPort<unknown>[];
let desktop: boolean;
let open: MachineLink[];
let connectMachine: MachineConnector;

function deps(overrides: Partial<ConnectMachineDeps> = {}): ConnectMachineDeps {
  return {
    isDesktopApp: () => desktop,
    blockedBrowser: () => false,
    userAgent: () => 'Mozilla/5.0 Firefox/120.0',
    serial: () => serial,
    serialPorts: () => ({
      detectPorts: async () => granted as never,
      getRecommendedBaudRate: () => 9600,
      saveLastPortSettings: () => undefined,
    }),
    bridge: () => bridge.client,
    phidget: async () => phidget,
    simulation: (session, row) => {
      const source = new SimulationSource(session, h.effects, { machine: simulatedMachine(row) });
      return {
        start: () => (simulations.push('start'), source.start()),
        stop: () => (simulations.push('stop'), source.stop()),
      };
    },
    diagnostics: createConnectionDiagnostics({
      clock: h.time,
      timers: h.time,
      sessionStore: null,
      environment: () => ({ userAgent: 'test', webdriver: false, renderer: null, webSerial: !desktop, isDesktopApp: desktop }),
      sink: (row) => void rows.push(row),
    }),
    timers: h.time,
    clock: h.time,
    ...overrides,
  };
}

async function connect(row: StoredMachine | null, overrides: Partial<ConnectMachineDeps> = {}, screen: 'live' | 'dashboard' = 'live') {
  const result = await connectMachine(row, { session: h.engine, screen }, deps(overrides));
  if (result.ok) open.push(result.link);
  return result;
}

function linkOf(result: ConnectResult): MachineLink {
  if (!result.ok) throw new Error(`not connected: ${result.notice.key}`);
  return result.link;
}

beforeEach(() => {
  h = createHarness();
  serial = new FakeSerial();
  phidget = new FakePhidget();
  bridge = fakeBridge(h, 'connected');
  rows = [];
  simulations = [];
  granted = [];
  desktop = true;
  open = [];
  connectMachine = createMachineConnector(() => deps());
});

afterEach(async () => {
  for (const link of open.splice(0)) await link.disconnect();
  h.engine.dispose();
});

describe('choosing the source', () => {
  it.each<[string, StoredMachine | null, string]>([
    ['simulation wins over a network connection', SIMULATION, 'simulation'],
    ['a Phidget connection wins over the Giesen preset', PHIDGET, 'phidget'],
    ['the Giesen preset goes through the bridge whatever its connection', GIESEN, 'bridge'],
    ['any tcp machine goes through the bridge', TCP, 'bridge'],
    ['everything else is serial', SERIAL, 'serial'],
  ])('%s', async (_name, row, kind) => {
    const link = linkOf(await connect(row));
    expect(link.kind).toBe(kind);
    expect(serial.connects.length).toBe(kind === 'serial' ? 1 : 0);
    expect(phidget.connected).toBe(kind === 'phidget');
    expect(bridge.sockets.length > 0).toBe(kind === 'bridge');
    expect(simulations).toEqual(kind === 'simulation' ? ['start'] : []);
  });

  it('labels each link the way the device tab shows it', async () => {
    expect(linkOf(await connect(SERIAL)).label).toBe('/dev/ttyUSB0@19200 baud');
    expect(linkOf(await connect(TCP)).label).toBe('127.0.0.1:1502');
    expect(linkOf(await connect(PHIDGET)).label).toBe('127.0.0.1:8989');
  });

  it('announces Phidget and bridge connections, not simulation or serial', async () => {
    expect(await connect(PHIDGET)).toMatchObject({ notice: { key: 'toast.phidgetConnected', kind: 'success' } });
    expect(await connect(GIESEN)).toMatchObject({ notice: { key: 'toast.giesenConnected', kind: 'success' } });
    expect(await connect(SERIAL)).not.toHaveProperty('notice');
    expect(await connect(SIMULATION)).not.toHaveProperty('notice');
  });
});

describe('serial', () => {
  it('hands the machine plan, serial type included, to an automatic connect in the desktop application', async () => {
    await connect(SERIAL);
    const [{ config, auto }] = serial.connects;
    expect(auto).toBe(true);
    expect(config).toMatchObject({ portName: '/dev/ttyUSB0', baudRate: 19200, serialType: 'ASCII' });
    expect(config.bt).toMatchObject({ slaveId: 1, functionCode: 3, address: 0, scaleFactor: 0.1 });
    expect(rows.map((r) => [r.event, r.params.path])).toEqual([
      ['connect_attempt_started', 'desktop_app'],
      ['connect_succeeded', 'desktop_app'],
    ]);
  });

  it('in a browser connects automatically only to an already granted port', async () => {
    desktop = false;
    granted = [{ port: {}, info: {}, roasterName: null, roasterInfo: null, displayName: 'Serial Port 1' }];
    await connect(SERIAL);
    serial.connected = false;
    granted = [];
    await connect(SERIAL);
    expect(serial.connects.map((c) => c.auto)).toEqual([true, false]);
    expect(rows.filter((r) => r.event === 'connect_succeeded').map((r) => r.params.path)).toEqual(['web_serial', 'web_serial']);
  });

  describe('a port the user picked', () => {
    // The recognised adapter ranks first, so only the pick can lead to the second.
    const portOf = (vendor: number, position: number) => describePort({} as WebSerialPort, { usbVendorId: vendor }, position, null);

    beforeEach(() => {
      desktop = false;
      granted = [portOf(0x0403, 0), portOf(0x1234, 1)];
    });

    it('reaches the serial manager, replaces a live link, and is used again by a reconnect', async () => {
      const picked = granted[1].port as WebSerialPort;
      serial.connected = true;
      const link = linkOf(await connect(SERIAL, { preferredPort: picked }));
      await link.reconnect();
      expect(serial.connects.map((c) => [c.auto, c.port === picked])).toEqual([
        [true, true],
        [true, true],
      ]);
    });

    it('without a profile sets the baud rate and the remembered port from the picked one', async () => {
      const saved: unknown[] = [];
      const ports = {
        detectPorts: async () => granted as never,
        getRecommendedBaudRate: (p: DetectedPort<unknown>) => (p === granted[1] ? 38400 : 9600),
        saveLastPortSettings: (settings: unknown) => void saved.push(settings),
      };
      await connect(null, { serialPorts: () => ports, preferredPort: granted[1].port as WebSerialPort });
      expect(serial.connects.map((c) => [c.config.baudRate, c.port === granted[1].port])).toEqual([[38400, true]]);
      expect(saved).toMatchObject([{ vendorId: 0x1234, baudRate: 38400 }]);
    });

    it('is ignored by the desktop application, which always opens the stored port name', async () => {
      desktop = true;
      await connect(SERIAL, { preferredPort: granted[1].port as WebSerialPort });
      expect(serial.connects.map((c) => c.port)).toEqual([undefined]);
    });
  });

  it('adopts a manager that is already connected, with its history and latest values', async () => {
    serial.connected = true;
    serial.config = { baudRate: 9600, portName: '/dev/pts/7' };
    serial.history = [{ time: 1_700_000_000_000, bt: 150, et: 170, btRor: 5, etRor: 4 }];
    serial.latest = { ...serial.latest, bt: 151.5, et: 171.5 };
    const link = linkOf(await connect(SERIAL));
    expect(serial.connects).toEqual([]);
    expect(link.label).toBe('/dev/pts/7@9600 baud');
    expect(h.engine.preRoastHistory).toEqual(serial.history);
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 151.5, et: 171.5 });
  });

  it('feeds readings into the session and follows the manager through loss and recovery', async () => {
    const link = linkOf(await connect(SERIAL));
    const states: string[] = [];
    link.onState((s) => states.push(s));
    serial.emit(reading(180.5, 200.5));
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 180.5, et: 200.5 });
    serial.connected = false;
    serial.reconnectPending = true;
    serial.changed();
    serial.connected = true;
    serial.changed();
    serial.reconnectPending = false;
    serial.connected = false;
    serial.changed();
    expect(states).toEqual(['reconnecting', 'connected', 'disconnected']);
    expect(link.state()).toBe('disconnected');
  });
});

describe('without a profile', () => {
  it('a browser takes the most relevant granted port at its recommended rate and remembers it once connected', async () => {
    desktop = false;
    const unknown = describePort({}, { usbVendorId: 0x1234 }, 0, null);
    const ftdi = describePort({}, { usbVendorId: 0x0403, usbProductId: 0x6001 }, 1, null);
    granted = [unknown, ftdi];
    const saved: unknown[] = [];
    const ports = {
      detectPorts: async () => granted as never,
      getRecommendedBaudRate: (p: DetectedPort<unknown>) => (p === ftdi ? 19200 : 9600),
      saveLastPortSettings: (settings: unknown) => void saved.push(settings),
    };
    serial.answer = false;
    await connect(null, { serialPorts: () => ports });
    expect(saved).toEqual([]);
    serial.answer = true;
    const link = linkOf(await connect(null, { serialPorts: () => ports }));
    expect(link.kind).toBe('serial');
    expect(serial.connects.map((c) => [c.config.baudRate, c.auto])).toEqual([[19200, true], [19200, true]]);
    expect(saved).toEqual([{ vendorId: 0x0403, productId: 0x6001, baudRate: 19200, timestamp: h.time.now() }]);
  });
});

describe('failures', () => {
  const busy = Object.assign(new Error('Failed to open: port is busy'), { name: 'NetworkError' });
  const odd = Object.assign(new Error('something odd'), { name: 'WeirdError' });

  it.each<[string, StoredMachine | null, () => void, Record<string, unknown>]>([
    ['Phidget server refuses', PHIDGET, () => (phidget.answer = false), { key: 'toast.phidgetConnectFailed', kind: 'error' }],
    ['desktop serial port does not open', SERIAL, () => (serial.answer = false), { key: 'toast.serialConnectFailed', kind: 'error' }],
    [
      'browser: no port chosen and none granted',
      SERIAL,
      () => ((desktop = false), (serial.answer = false)),
      { key: 'connectTrouble.no_port', kind: 'warning' },
    ],
    [
      'a known error text',
      SERIAL,
      () => (serial.throws = busy),
      { key: 'toast.connectError', detail: '포트가 이미 사용 중입니다. 다른 프로그램(Artisan 등)이 포트를 사용 중인지 확인하세요.' },
    ],
    ['a generic error text carries the error name', SERIAL, () => (serial.throws = odd), { detail: '연결 오류: something odd [WeirdError]' }],
    ['bridge probed but its socket does not open', TCP, () => (bridge = fakeBridge(h, 'probe-only')), { key: 'toast.bridgeConnectFailed', kind: 'error' }],
    ['roaster refuses behind the bridge', TCP, () => (bridge = fakeBridge(h, { error: 'connect ECONNREFUSED 127.0.0.1:1502' })), {
      key: 'toast.giesenConnectError',
      detail: '로스터가 연결을 거부했습니다 (127.0.0.1:1502) — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.',
    }],
  ])('%s', async (_name, row, arrange, notice) => {
    arrange();
    const result = await connect(row);
    expect(result.ok).toBe(false);
    expect(!result.ok && result.notice).toMatchObject(notice);
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 0, et: 0 });
  });

  it.each<[string, boolean, boolean, string]>([
    ['desktop application, bridge still starting', true, false, 'toast.bridgeStarting'],
    ['browser that blocks local sockets', false, true, 'toast.bridgeBrowserBlocked'],
    ['browser, bridge not running', false, false, 'toast.bridgeNotRunning'],
  ])('bridge unreachable: %s', async (_name, isDesktop, blocked, key) => {
    bridge = fakeBridge(h, 'down');
    desktop = isDesktop;
    const pending = connect(GIESEN, { blockedBrowser: () => blocked });
    await h.time.advance(10_000);
    const result = await pending;
    expect(!result.ok && result.notice.key).toBe(key);
    // One probe, plus six more only in the desktop application.
    expect(bridge.sockets.length).toBe(isDesktop ? 7 : 1);
  });

  it('the live screen gives up on a silent roaster after 12 s and stops asking the bridge for it', async () => {
    bridge = fakeBridge(h, 'silent');
    let settled: ConnectResult | null = null;
    void connect(TCP).then((r) => (settled = r));
    await h.time.advance(11_900);
    expect(settled).toBeNull();
    await h.time.advance(200);
    expect(settled).toMatchObject({ ok: false, notice: { key: 'toast.giesenConnectError' } });
    expect(bridge.last().types()).toEqual(['hello', 'connect', 'disconnect']);
  });
});

describe('one attempt at a time, one handler at a time', () => {
  it('a second connect while one runs joins it instead of starting another', async () => {
    serial.release = () => undefined;
    const first = connect(SERIAL);
    const second = connect(SERIAL);
    await h.time.advance(0);
    serial.release();
    const [a, b] = await Promise.all([first, second]);
    expect(serial.connects).toHaveLength(1);
    expect(linkOf(a)).toBe(linkOf(b));
    open.pop();
    // Once it is over, the next press connects again.
    serial.connected = false;
    serial.release = null;
    await connect(SERIAL);
    expect(serial.connects).toHaveLength(2);
  });

  it('a new source detaches the previous handler and stops a running simulation', async () => {
    await connect(SIMULATION);
    await h.time.advance(1000);
    expect(h.engine.getSnapshot().bt).toBeGreaterThan(180);
    const first = linkOf(await connect(SERIAL));
    serial.emit(reading(120, 140));
    await h.time.advance(2000);
    expect(simulations).toEqual(['start', 'stop']);
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 120, et: 140 });

    // The old serial handler is gone once a Phidget board took over.
    await connect(PHIDGET);
    phidget.emit(reading(121, 141));
    serial.emit(reading(125, 145));
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 121, et: 141 });
    // A replaced link no longer owns the shared serial manager.
    await first.disconnect();
    expect(serial.disconnects).toBe(0);
  });
});

describe('disconnect', () => {
  it('stops each kind of source and leaves the session without it', async () => {
    const sim = linkOf(await connect(SIMULATION));
    await sim.disconnect();
    expect(simulations).toEqual(['start', 'stop']);
    expect(h.engine.getSnapshot().connected).toBe(false);

    const board = linkOf(await connect(PHIDGET));
    expect(h.engine.getSnapshot().connected).toBe(true);
    await board.disconnect();
    expect(phidget.disconnects).toBe(1);
    phidget.emit(reading(130, 150));
    expect(h.engine.getSnapshot()).toMatchObject({ connected: false });
    expect(h.engine.getSnapshot().bt).not.toBe(130);

    const net = linkOf(await connect(TCP));
    const socket = bridge.last();
    await net.disconnect();
    expect(socket.types().slice(-1)).toEqual(['disconnect']);
    expect(socket.readyState).toBe(3);
    expect(net.state()).toBe('disconnected');

    const line = linkOf(await connect(SERIAL));
    await line.disconnect();
    expect(serial.disconnects).toBe(1);
    serial.emit(reading(140, 160));
    expect(h.engine.getSnapshot().bt).not.toBe(140);
  });
});

describe('while connected', () => {
  it('bridge: readings, control acknowledgements, roaster loss and return, outdated bridge', async () => {
    const link = linkOf(await connect(TCP));
    const states: Array<[string, string | undefined]> = [];
    const notices: string[] = [];
    link.onState((s, m) => states.push([s, m]));
    link.onNotice?.((n) => notices.push(n.key));
    const socket = bridge.last();
    socket.receive({ type: 'data', bt: 190.5, et: 210.5, burner: 60, airPressure: 100, drumSpeed: 45 });
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 190.5, et: 210.5 });

    expect(await link.sendControl('gas', 70)).toEqual({ ok: true });
    expect(socket.sent.at(-1)).toEqual({ type: 'control', control: 'gas', value: 70 });

    socket.receive({ type: 'disconnected' });
    socket.receive({ type: 'connected' });
    socket.receive({ type: 'hello', version: 0 });
    expect(states).toEqual([
      ['disconnected', '로스터 연결 끊김'],
      ['connected', undefined],
    ]);
    expect(notices).toEqual(['toast.bridgeOutdated']);
  });

  it('simulation: a control value becomes the simulated setpoint', async () => {
    const link = linkOf(await connect(SIMULATION));
    expect(await link.sendControl('drumSpeed', 50)).toEqual({ ok: true });
    expect(h.engine.getSnapshot().setpoints.drum).toBe(50);
  });

  it('manual reconnect of a serial link disconnects, then connects again', async () => {
    const link = linkOf(await connect(SERIAL));
    const again = await link.reconnect();
    open.push(linkOf(again));
    expect(serial.disconnects).toBe(1);
    expect(serial.connects).toHaveLength(2);
  });
});
