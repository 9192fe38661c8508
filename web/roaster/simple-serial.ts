// SimpleSerial, the one serial roaster link of a page session: choosing the transport (desktop host commands
// or Web Serial), connecting, losing and re-opening the link with back-off, restoring it after a reload, and
// reading registers for the poller. Port choice helpers live in serial-ports, the cycle in modbus-poller.
import type { Clock, DesktopInvoke, KeyValueStore, Logger, PageEvents, Timers, TimerHandle } from './effects';
import {
  buildRequest,
  decodeReply,
  expectedReplyLength,
  readTimeoutMs,
  type ChannelRead,
  type RejectReason,
} from './modbus-frame';
import { ModbusPoller, type LatestValues, type PollConfig, type PollHistoryEntry } from './modbus-poller';
import type { Reading } from './reading';
import { browserExchange, desktopExchange } from './serial-link';
import type { WebSerial, WebSerialPort } from './serial-ports';
import { getRoasterInfo } from './usb-adapters';

export const SESSION_CONFIG_KEY = 'simpleserial_config';
export const SESSION_HISTORY_KEY = 'simpleserial_history';
export const MAX_RECONNECT_ATTEMPTS = 5;
const HISTORY_SAVED_AT_UNLOAD = [1800, 600];
const REOPEN_PAUSE_MS = 150;

export interface SimpleSerialDeps {
  clock: Clock;
  timers: Timers;
  desktopHost: () => DesktopInvoke | null;
  webSerial: () => WebSerial | null;
  sessionStore: KeyValueStore;
  page?: PageEvents;
  log?: Logger;
}

// Why a register read gave no value: no link, an exchange that could not be made (the native command failed,
// the streams were busy), nothing arrived, or the reply was judged bad. Kept for the log, never shown.
export type ReadFailure = 'linkDown' | 'exchangeFailed' | 'silent' | RejectReason;
export type ChannelReadResult = { ok: true; value: number } | { ok: false; reason: ReadFailure };

export type ValidationResult = { valid: true; value: number } | { valid: false; error: 'Not connected' | 'No response' };

export interface SerialSnapshot {
  connected: boolean;
  polling: boolean;
  reconnectPending: boolean;
  latest: LatestValues;
}

type Listener<T> = (value: T) => void;

function subscribeTo<T>(set: Set<Listener<T>>, listener: Listener<T>): () => void {
  set.add(listener);
  return () => set.delete(listener);
}

function callAll<T>(set: Set<Listener<T>>, value: T): void {
  for (const listener of [...set]) {
    try {
      listener(value);
    } catch {
      // A screen's listener failing must not break the link for the others.
    }
  }
}

export class SimpleSerial {
  private desktopMode = false;
  private nativeLinked = false;
  private port: WebSerialPort | null = null;
  // The port the user last picked; automatic connects prefer it while it stays granted.
  private chosenPort: WebSerialPort | null = null;
  private config: PollConfig | null = null;
  private connecting = false;
  private reconnectAttempts = 0;
  private reconnectTimer: TimerHandle | null = null;
  private initialized = false;
  private readonly connectListeners = new Set<Listener<void>>();
  private readonly disconnectListeners = new Set<Listener<void>>();
  private readonly snapshotListeners = new Set<Listener<void>>();
  private snapshot: SerialSnapshot;
  private readonly poller: ModbusPoller;
  private readonly log: Logger;
  // The last failure of each of the poll plan's reads that has not read well since; emptied with a new plan.
  private readonly failedReads = new Map<ChannelRead, ReadFailure>();

  constructor(private readonly deps: SimpleSerialDeps) {
    this.log = deps.log ?? (() => undefined);
    this.poller = new ModbusPoller({
      clock: deps.clock,
      timers: deps.timers,
      config: () => this.config,
      readChannel: (read) => this.pollRead(read),
      onLost: () => {
        this.log('[SimpleSerial] BT·ET 응답 없는 주기가 이어져 연결이 끊긴 것으로 봅니다', this.temperatureFailures());
        this.handleConnectionLost();
      },
      onReading: () => this.changed(),
    });
    this.snapshot = this.makeSnapshot();
  }

  // ---- observing ----

  subscribe = (listener: () => void): (() => void) => subscribeTo(this.snapshotListeners, listener);
  getSnapshot = (): SerialSnapshot => this.snapshot;
  onData = (listener: (reading: Reading) => void) => this.poller.onData(listener);
  onConnect = (listener: () => void) => subscribeTo(this.connectListeners, listener);
  onDisconnect = (listener: () => void) => subscribeTo(this.disconnectListeners, listener);

  get history(): PollHistoryEntry[] {
    return this.poller.history;
  }
  getHistory = () => this.poller.getHistory();
  clearHistory = () => this.poller.clearHistory();
  getLatestData = () => this.poller.getLatest();
  getLatest = () => this.poller.getLatest();
  isPolling = () => this.poller.isPolling();
  startPolling = () => {
    this.poller.startPolling();
    this.changed();
  };
  stopPolling = () => {
    this.poller.stopPolling();
    this.changed();
  };
  getConfig = (): PollConfig | null => this.config;

  isConnected(): boolean {
    if (this.desktopMode) return this.nativeLinked;
    return this.port !== null && this.port.readable !== null;
  }

  // ---- connecting ----

  // `port` (browser only) is opened as it is: no dialog, no automatic pick.
  async connect(config: PollConfig, auto = false, port?: WebSerialPort): Promise<boolean> {
    if (this.connecting) return false;
    this.connecting = true;
    try {
      const host = this.deps.desktopHost();
      const linked = host
        ? await this.connectDesktop(host, config, auto)
        : await this.connectBrowser(config, auto, port ?? null);
      if (linked !== 'opened') return linked === 'kept';
      this.linkUp(config);
      return true;
    } catch (error) {
      this.log('[SimpleSerial] 연결 실패', error);
      return false;
    } finally {
      this.connecting = false;
    }
  }

  private async connectDesktop(host: DesktopInvoke, config: PollConfig, auto: boolean) {
    this.desktopMode = true;
    if (!config.portName) {
      this.log('[SimpleSerial] 포트 이름이 없습니다');
      return 'failed';
    }
    if (this.nativeLinked && auto && config.portName === this.config?.portName) return 'kept';
    await this.disconnect();
    try {
      await host.invoke('connect_serial', {
        port: config.portName,
        baudRate: config.baudRate,
        parity: config.parity ?? 'none',
        stopBits: config.stopBits ?? 1,
        dataBits: config.dataBits ?? 8,
      });
    } catch (error) {
      this.log('[SimpleSerial] connect_serial 실패', error);
      return 'failed';
    }
    this.nativeLinked = true;
    return 'opened';
  }

  private async connectBrowser(config: PollConfig, auto: boolean, given: WebSerialPort | null) {
    const serial = this.deps.webSerial();
    if (!serial) throw new Error('navigator.serial is not available');
    const samePort = given === null || given === this.port;
    if (this.port && this.config && auto && samePort && this.port.readable) return 'kept';
    await this.disconnect();
    const port = given ?? (await this.choosePort(serial, auto));
    if (!port) return 'failed';
    if (given) this.chosenPort = given;
    if (port.readable) {
      await port.close().catch(() => undefined);
      await new Promise((resolve) => this.deps.timers.setTimeout(() => resolve(undefined), REOPEN_PAUSE_MS));
    }
    await port.open({
      baudRate: config.baudRate,
      dataBits: config.dataBits ?? 8,
      stopBits: config.stopBits ?? 1,
      parity: config.parity ?? 'none',
    });
    this.port = port;
    return 'opened';
  }

  // An automatic connect takes a granted port (the one the user picked, else the only one, else the first
  // recognised adapter, else the first); a user's connect, or one with nothing granted, asks in the dialog.
  private async choosePort(serial: WebSerial, auto: boolean): Promise<WebSerialPort | null> {
    const granted = await serial.getPorts();
    if (auto && granted.length > 0) {
      if (this.chosenPort && granted.includes(this.chosenPort)) return this.chosenPort;
      if (granted.length === 1) return granted[0];
      const known = granted.find((p) => getRoasterInfo(p.getInfo().usbVendorId, p.getInfo().usbProductId));
      return known ?? granted[0];
    }
    try {
      return await serial.requestPort();
    } catch (error) {
      this.log('[SimpleSerial] 포트 선택 취소 또는 실패', error);
      return null;
    }
  }

  private linkUp(config: PollConfig): void {
    this.config = config;
    this.failedReads.clear();
    try {
      this.deps.sessionStore.setItem(SESSION_CONFIG_KEY, JSON.stringify(config));
    } catch {
      // Only the restore after a reload is lost.
    }
    callAll(this.connectListeners, undefined);
    this.poller.startPolling();
    this.reconnectAttempts = 0;
    this.changed();
  }

  async autoConnect(): Promise<boolean> {
    const saved = this.savedConfig();
    return saved ? this.connect(saved, true) : false;
  }

  async disconnect(): Promise<void> {
    this.cancelReconnect();
    this.reconnectAttempts = 0;
    this.poller.stopPolling();
    await this.closeLink();
    this.config = null;
    this.poller.resetFailures();
    callAll(this.disconnectListeners, undefined);
    this.changed();
  }

  private async closeLink(): Promise<void> {
    if (this.desktopMode) {
      this.nativeLinked = false;
      await this.deps
        .desktopHost()
        ?.invoke('disconnect_serial')
        .catch(() => undefined);
    }
    const port = this.port;
    this.port = null;
    if (port) await port.close().catch(() => undefined);
  }

  // Ten silent cycles, or a failed health check: drop the link but keep what it was, and try it again once,
  // later each time (3 s, 6 s, 12 s, 24 s, then 30 s) until a connect succeeds.
  handleConnectionLost(): void {
    const known = this.config;
    this.poller.stopPolling();
    void this.closeLink();
    callAll(this.disconnectListeners, undefined);
    if (known && this.reconnectAttempts < MAX_RECONNECT_ATTEMPTS) {
      this.cancelReconnect();
      const delay = Math.min(30000, 3000 * 2 ** this.reconnectAttempts);
      this.reconnectAttempts += 1;
      this.reconnectTimer = this.deps.timers.setTimeout(() => {
        this.reconnectTimer = null;
        this.changed();
        if (!this.connecting) void this.autoConnect();
      }, delay);
    }
    this.changed();
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer !== null) this.deps.timers.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  // ---- register reads ----

  private async pollRead(read: ChannelRead): Promise<number | null> {
    const result = await this.readChannel(read);
    if (result.ok) this.failedReads.delete(read);
    else this.failedReads.set(read, result.reason);
    return result.ok ? result.value : null;
  }

  private temperatureFailures(): { bt: ReadFailure | null; et: ReadFailure | null } {
    const failureOf = (read: ChannelRead | undefined) => (read && this.failedReads.get(read)) ?? null;
    return { bt: failureOf(this.config?.bt), et: failureOf(this.config?.et) };
  }

  private async readChannel(read: ChannelRead): Promise<ChannelReadResult> {
    const serialType = this.config?.serialType ?? 'RTU';
    const exchange = {
      request: buildRequest(read, serialType),
      expectedLen: expectedReplyLength(read, serialType),
      timeoutMs: readTimeoutMs(this.config?.baudRate, read, serialType),
    };
    let reply: number[] | null = null;
    if (this.desktopMode) {
      const host = this.deps.desktopHost();
      if (!this.nativeLinked || !host) return { ok: false, reason: 'linkDown' };
      reply = await desktopExchange(host, exchange);
    } else if (this.port) {
      reply = await browserExchange(this.port, exchange, this.deps.timers);
    } else {
      return { ok: false, reason: 'linkDown' };
    }
    if (!reply) return { ok: false, reason: 'exchangeFailed' };
    if (reply.length === 0) return { ok: false, reason: 'silent' };
    return decodeReply(reply, read, serialType);
  }

  async validateConnection(slaveId: number, functionCode: number, address: number): Promise<ValidationResult> {
    if (!this.isConnected()) return { valid: false, error: 'Not connected' };
    const read = await this.readChannel({ slaveId, functionCode, address, dataType: 'int', scaleFactor: 1 });
    if (read.ok) return { valid: true, value: read.value };
    this.log('[SimpleSerial] 연결 확인 읽기 실패', { slaveId, functionCode, address, reason: read.reason });
    return { valid: false, error: 'No response' };
  }

  // ---- desktop host wrappers ----

  async listSerialPorts(): Promise<string[]> {
    const host = this.deps.desktopHost();
    if (host) return (await host.invoke('list_serial_ports')) as string[];
    if (this.deps.webSerial()) return ['브라우저에서 포트 선택 필요'];
    throw new Error('시리얼 포트를 지원하지 않는 환경입니다');
  }

  async autoDetectRoaster(
    baudRate: number,
    parity: string,
    stopBits: number,
    slaveId: number,
    functionCode: number,
    address: number,
  ): Promise<string> {
    const host = this.deps.desktopHost();
    if (!host) throw new Error('자동 감지는 데스크톱 앱에서만 지원됩니다');
    return (await host.invoke('auto_detect_roaster', { baudRate, parity, stopBits, slaveId, functionCode, address })) as string;
  }

  // ---- page session ----

  async initialize(): Promise<void> {
    if (!this.initialized) {
      this.initialized = true;
      this.deps.page?.onVisible(() => void this.checkHealth());
      this.deps.page?.onBeforeUnload(() => this.saveHistory());
    }
    if (this.isConnected()) return;
    try {
      if (this.poller.history.length === 0) this.restoreHistory();
      const saved = this.savedConfig();
      if (!saved) return;
      if (this.deps.desktopHost()) {
        if (saved.portName) await this.connect(saved, true);
        return;
      }
      const serial = this.deps.webSerial();
      if (serial && (await serial.getPorts()).length > 0) await this.connect(saved, true);
    } catch {
      // A failed restore leaves the page unconnected, as after a fresh start.
    }
  }

  private async checkHealth(): Promise<void> {
    const channel = this.config?.bt ?? this.config?.et;
    if (!this.config || !this.isConnected() || !channel) return;
    try {
      const result = await this.validateConnection(channel.slaveId, channel.functionCode, channel.address);
      if (!result.valid) this.handleConnectionLost();
    } catch {
      this.handleConnectionLost();
    }
  }

  saveHistory(): void {
    const history = this.poller.history;
    if (history.length === 0) return;
    for (const count of HISTORY_SAVED_AT_UNLOAD) {
      try {
        this.deps.sessionStore.setItem(SESSION_HISTORY_KEY, JSON.stringify(history.slice(-count)));
        return;
      } catch {
        // Storage full: try a shorter tail.
      }
    }
  }

  private restoreHistory(): void {
    const entries = parseJson(this.deps.sessionStore.getItem(SESSION_HISTORY_KEY));
    if (Array.isArray(entries)) this.poller.restoreHistory(entries.filter(isHistoryEntry));
  }

  private savedConfig(): PollConfig | null {
    const config = parseJson(this.deps.sessionStore.getItem(SESSION_CONFIG_KEY));
    return config && typeof config === 'object' && typeof (config as PollConfig).baudRate === 'number'
      ? (config as PollConfig)
      : null;
  }

  private makeSnapshot(): SerialSnapshot {
    return {
      connected: this.isConnected(),
      polling: this.poller.isPolling(),
      reconnectPending: this.reconnectTimer !== null,
      latest: this.poller.getLatest(),
    };
  }

  private changed(): void {
    this.snapshot = this.makeSnapshot();
    callAll(this.snapshotListeners, undefined);
  }
}

function parseJson(text: string | null): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function isHistoryEntry(value: unknown): value is PollHistoryEntry {
  const entry = value as PollHistoryEntry;
  return typeof entry === 'object' && entry !== null && typeof entry.time === 'number' && typeof entry.bt === 'number';
}
