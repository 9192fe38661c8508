// The page's side of the bridge socket: one socket with hello and the remembered roaster target, readings with
// rates of rise, automatic reconnects with back-off, the watchdog that recycles a socket when data stops,
// controls and their acknowledgements. Clock, timers and the socket constructor come in as effects.
import {
  BRIDGE_PROTOCOL_VERSION,
  BRIDGE_URL,
  connectMessage,
  parseBridgeFrame,
  type BridgeControl,
  type BridgeTargetOptions,
  type ControlAck,
  type PageMessage,
} from './bridge-messages';
import type { Locale } from '../frame/locale';
import { bridgeErrorText, bridgeMessageText } from './bridge-errors';
import { clampControl, defaultControlRanges, mergeControlRanges, type ControlRange } from './bridge-controls';
import type { Clock, Logger, TimerHandle, Timers } from './effects';
import { createEmitter, type Emitter } from './emitter';
import { RateOfRise, type RiseRates } from './rate-of-rise';
import type { Reading, ReadingExtra } from './reading';

export const CONNECT_TIMEOUT_MS = 5000;
export const PROBE_TIMEOUT_MS = 2000;
export const WATCHDOG_TICK_MS = 1000;
export const DATA_STALL_MS = 8000;
export const MAX_WATCHDOG_RECOVERIES = 40;
export const MAX_RECONNECTS_WITH_TARGET = 60;
export const MAX_RECONNECTS_WITHOUT_TARGET = 5;
export const RECONNECT_BASE_MS = 1000;
export const RECONNECT_CAP_MS = 30000;
export const SOCKET_LOST_TEXT = 'WebSocket 연결 끊김';
export const ROASTER_LOST_TEXT = '로스터 연결 끊김';

const OPEN = 1;

// The part of a WebSocket the client uses; the browser's WebSocket and the `ws` package both fit.
export interface BridgeSocket {
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
}

export interface BridgeClientDeps {
  createSocket: (url: string) => BridgeSocket;
  clock: Clock;
  timers: Timers;
  random?: () => number;
  log?: Logger;
  url?: string;
  // The page's language for the bridge's error texts (Korean when not given).
  locale?: () => Locale;
}

export type ControlResult =
  | { status: 'applied'; verified: boolean }
  | { status: 'failed'; message: string }
  | { status: 'unverified' }
  | { status: 'not-connected' };

export interface LatestData {
  bt: number;
  et: number;
  burner: number;
  airPressure: number;
  drumSpeed: number;
  timestamp: number;
  btRor: number;
  etRor: number;
}

interface Target {
  ip: string;
  port: number;
  options: BridgeTargetOptions;
}

interface Listeners {
  connect: Emitter<[]>;
  data: Emitter<[reading: Reading]>;
  disconnect: Emitter<[reason: string]>;
  outdated: Emitter<[version: number, required: number]>;
  reconnectFailed: Emitter<[count: number]>;
  reconnecting: Emitter<[attempt: number, maximum: number, delayMs: number]>;
  roasterConnectResult: Emitter<[ok: boolean, message?: string]>;
  controlAck: Emitter<[ack: ControlAck]>;
}

const numberOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
const optionalNumber = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

// The reconnect delay before jitter: about 1, 2, 4, 8, 16 s, then 30 s.
export function reconnectBaseDelay(attempt: number): number {
  const n = Math.min(attempt, 6);
  return Math.min(RECONNECT_BASE_MS * 2 ** (n - 1), RECONNECT_CAP_MS);
}

function extrasOf(value: unknown): ReadingExtra[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value
    .filter((x): x is { key: string; value: number } => !!x && typeof x.key === 'string' && typeof x.value === 'number')
    .map((x) => ({ key: x.key, value: x.value }));
}

export function createBridgeClient(deps: BridgeClientDeps) {
  const url = deps.url ?? BRIDGE_URL;
  const random = deps.random ?? Math.random;
  const log = deps.log ?? (() => undefined);
  const listeners: Listeners = {
    connect: createEmitter(),
    data: createEmitter(),
    disconnect: createEmitter(),
    outdated: createEmitter(),
    reconnectFailed: createEmitter(),
    reconnecting: createEmitter(),
    roasterConnectResult: createEmitter(),
    controlAck: createEmitter(),
  };

  let socket: BridgeSocket | null = null;
  let connected = false;
  let stopped = false;
  let attempts = 0;
  let reconnectTimer: TimerHandle | null = null;
  let inFlight: Promise<boolean> | null = null;
  let target: Target | null = null;
  let lastDataAt: number | null = null;
  let watchdog: TimerHandle | null = null;
  let recoveries = 0;
  const rise = new RateOfRise();
  let lastRor: RiseRates = { btRor: 0, etRor: 0 };
  let ranges = defaultControlRanges();
  let bridgeVersion: number | null = null;

  const socketOpen = () => socket !== null && socket.readyState === OPEN;

  function send(message: PageMessage): void {
    if (!socketOpen()) return;
    try {
      socket!.send(JSON.stringify(message));
    } catch {
      // A socket closing under us drops the message, as an unopened one would.
    }
  }

  function sendTarget(): void {
    if (!target) return;
    send(connectMessage(target.ip, target.port, target.options));
  }

  function forgetPrevious(): void {
    rise.reset();
    lastRor = { btRor: 0, etRor: 0 };
  }

  function discardSocket(): void {
    if (!socket) return;
    const old = socket;
    socket = null;
    old.onopen = old.onclose = old.onerror = old.onmessage = null;
    try {
      old.close();
    } catch {
      // already closed
    }
  }

  function cancelReconnect(): void {
    if (reconnectTimer !== null) deps.timers.clearTimeout(reconnectTimer);
    reconnectTimer = null;
  }

  function stopWatchdog(): void {
    if (watchdog !== null) deps.timers.clearTimeout(watchdog);
    watchdog = null;
  }

  function startWatchdog(): void {
    if (watchdog !== null) return;
    const tick = () => {
      watchdog = deps.timers.setTimeout(tick, WATCHDOG_TICK_MS);
      if (!target || lastDataAt === null || !socketOpen()) return;
      if (deps.clock.now() - lastDataAt <= DATA_STALL_MS) return;
      recoveries += 1;
      if (recoveries > MAX_WATCHDOG_RECOVERIES) {
        log('[bridge] 데이터 수신 복구 한도 초과 — 자동 재연결을 멈춥니다', { recoveries });
        stopped = true;
        stopWatchdog();
        listeners.reconnectFailed.emit(recoveries);
        socket?.close();
        return;
      }
      log('[bridge] 데이터 수신 없음 — 소켓을 다시 엽니다', { recoveries });
      lastDataAt = null;
      socket?.close();
    };
    watchdog = deps.timers.setTimeout(tick, WATCHDOG_TICK_MS);
  }

  function scheduleReconnect(): void {
    if (stopped || reconnectTimer !== null) return;
    const maximum = target ? MAX_RECONNECTS_WITH_TARGET : MAX_RECONNECTS_WITHOUT_TARGET;
    if (attempts >= maximum) {
      log('[bridge] 재연결 한도 초과', { attempts });
      stopWatchdog();
      listeners.reconnectFailed.emit(attempts);
      return;
    }
    attempts += 1;
    const delay = Math.round(reconnectBaseDelay(attempts) * (0.85 + random() * 0.3));
    listeners.reconnecting.emit(attempts, maximum, delay);
    reconnectTimer = deps.timers.setTimeout(() => {
      reconnectTimer = null;
      if (stopped) return;
      void connect().then((ok) => {
        if (!ok && !stopped) scheduleReconnect();
      });
    }, delay);
  }

  function onData(message: Record<string, unknown>): void {
    const arrival = deps.clock.now();
    const at = numberOr(message.timestamp, arrival);
    lastDataAt = arrival;
    recoveries = 0;
    const bt = numberOr(message.bt, 0);
    const et = numberOr(message.et, 0);
    lastRor = rise.next(bt, et, at);
    const reading: Reading = { bt, et, timestamp: at, ...lastRor };
    const burner = optionalNumber(message.burner);
    const airPressure = optionalNumber(message.airPressure);
    const drumSpeed = optionalNumber(message.drumSpeed);
    if (burner !== undefined) reading.burner = burner;
    if (airPressure !== undefined) reading.airPressure = airPressure;
    if (drumSpeed !== undefined) reading.drumSpeed = drumSpeed;
    const extras = extrasOf(message.extras);
    if (extras) reading.extras = extras;
    listeners.data.emit(reading);
  }

  function onMessage(data: unknown): void {
    const message = parseBridgeFrame(data);
    if (!message) {
      log('[bridge] JSON이 아닌 메시지를 무시합니다', typeof data === 'string' ? data.slice(0, 200) : typeof data);
      return;
    }
    switch (message.type) {
      case 'hello':
        if (typeof message.version === 'number') {
          bridgeVersion = message.version;
          if (message.version < BRIDGE_PROTOCOL_VERSION) listeners.outdated.emit(message.version, BRIDGE_PROTOCOL_VERSION);
        }
        break;
      case 'data':
        onData(message);
        break;
      case 'connected':
        listeners.roasterConnectResult.emit(true);
        break;
      case 'error':
        listeners.roasterConnectResult.emit(false, bridgeErrorText(String(message.message ?? ''), deps.locale?.()));
        break;
      case 'disconnected':
        connected = false;
        forgetPrevious();
        listeners.disconnect.emit(ROASTER_LOST_TEXT);
        break;
      case 'controlAck':
        if (typeof message.control === 'string') {
          const ack: ControlAck = {
            control: message.control,
            value: Number(message.value),
            ok: message.ok === true,
            verified: message.verified === true,
          };
          if (typeof message.message === 'string') ack.message = bridgeMessageText(message.message, deps.locale?.());
          listeners.controlAck.emit(ack);
        }
        break;
      default:
        break;
    }
  }

  function onClosed(opened: boolean): void {
    if (connected) {
      connected = false;
      forgetPrevious();
      listeners.disconnect.emit(SOCKET_LOST_TEXT);
    }
    socket = null;
    if (opened && !stopped) scheduleReconnect();
  }

  function openSocket(): Promise<boolean> {
    ranges = defaultControlRanges();
    stopped = false;
    cancelReconnect();
    discardSocket();
    return new Promise<boolean>((resolve) => {
      let ws: BridgeSocket;
      try {
        ws = deps.createSocket(url);
      } catch {
        resolve(false);
        return;
      }
      socket = ws;
      let opened = false;
      let settled = false;
      const settle = (ok: boolean) => {
        if (settled) return;
        settled = true;
        deps.timers.clearTimeout(limit);
        resolve(ok);
      };
      const limit = deps.timers.setTimeout(() => {
        if (opened || socket !== ws) return settle(opened);
        discardSocket();
        settle(false);
      }, CONNECT_TIMEOUT_MS);
      ws.onopen = () => {
        if (socket !== ws) return;
        opened = true;
        connected = true;
        attempts = 0;
        send({ type: 'hello', protocolVersion: BRIDGE_PROTOCOL_VERSION });
        if (target) {
          sendTarget();
          lastDataAt = deps.clock.now();
        }
        listeners.connect.emit();
        settle(true);
      };
      ws.onerror = () => {
        if (socket === ws && !opened) settle(false);
      };
      ws.onclose = () => {
        if (socket !== ws) return;
        settle(false);
        onClosed(opened);
      };
      ws.onmessage = (event) => {
        if (socket === ws) onMessage(event.data);
      };
    });
  }

  function isConnected(): boolean {
    return connected && socketOpen();
  }

  function connect(): Promise<boolean> {
    if (isConnected()) return Promise.resolve(true);
    if (inFlight) return inFlight;
    inFlight = openSocket().finally(() => {
      inFlight = null;
    });
    return inFlight;
  }

  function disconnect(): void {
    stopped = true;
    stopWatchdog();
    cancelReconnect();
    attempts = 0;
    connected = false;
    discardSocket();
    forgetPrevious();
  }

  function connectToRoaster(ip: string, port = 102, options: BridgeTargetOptions = {}): void {
    target = { ip, port, options };
    lastDataAt = null;
    startWatchdog();
    sendTarget();
  }

  function disconnectFromRoaster(): void {
    target = null;
    stopWatchdog();
    send({ type: 'disconnect' });
  }

  function isBridgeAvailable(): Promise<boolean> {
    return new Promise<boolean>((resolve) => {
      let probe: BridgeSocket;
      try {
        probe = deps.createSocket(url);
      } catch {
        resolve(false);
        return;
      }
      let settled = false;
      const finish = (ok: boolean) => {
        if (settled) return;
        settled = true;
        deps.timers.clearTimeout(limit);
        probe.onopen = probe.onerror = probe.onclose = probe.onmessage = null;
        try {
          probe.close();
        } catch {
          // already closed
        }
        resolve(ok);
      };
      const limit = deps.timers.setTimeout(() => finish(false), PROBE_TIMEOUT_MS);
      probe.onopen = () => finish(true);
      probe.onerror = () => finish(false);
      probe.onclose = () => finish(false);
    });
  }

  function getLatestData(): LatestData {
    return {
      bt: rise.previous?.bt ?? 0,
      et: rise.previous?.et ?? 0,
      burner: 0,
      airPressure: 0,
      drumSpeed: 0,
      timestamp: deps.clock.now(),
      ...lastRor,
    };
  }

  function sendControlValue(control: BridgeControl, value: number): void {
    if (!socketOpen()) return;
    send({ type: 'control', control, value: clampControl(ranges, control, value) });
  }

  function sendControlValueAwaited(control: BridgeControl, value: number, timeoutMs = 3000): Promise<ControlResult> {
    if (!socketOpen()) return Promise.resolve({ status: 'not-connected' });
    return new Promise<ControlResult>((resolve) => {
      const done = (result: ControlResult) => {
        unsubscribe();
        deps.timers.clearTimeout(limit);
        resolve(result);
      };
      const unsubscribe = listeners.controlAck.on((ack) => {
        if (ack.control !== control) return;
        done(ack.ok ? { status: 'applied', verified: ack.verified } : { status: 'failed', message: ack.message ?? '' });
      });
      const limit = deps.timers.setTimeout(() => done({ status: 'unverified' }), timeoutMs);
      sendControlValue(control, value);
    });
  }

  return {
    connect,
    disconnect,
    connectToRoaster,
    disconnectFromRoaster,
    isConnected,
    isBridgeAvailable,
    getLatestData,
    getBridgeProtocolVersion: () => bridgeVersion,
    sendControlValue,
    sendControlValueAwaited,
    setControlRanges(given: Partial<Record<BridgeControl, Partial<ControlRange>>>) {
      ranges = mergeControlRanges(ranges, given);
    },
    getControlRanges: () => ranges,
    onConnect: (l: () => void) => listeners.connect.on(l),
    onData: (l: (reading: Reading) => void) => listeners.data.on(l),
    onDisconnect: (l: (reason: string) => void) => listeners.disconnect.on(l),
    onOutdatedBridge: (l: (version: number, required: number) => void) => listeners.outdated.on(l),
    onReconnectFailed: (l: (count: number) => void) => listeners.reconnectFailed.on(l),
    onReconnecting: (l: (attempt: number, maximum: number, delayMs: number) => void) =>
      listeners.reconnecting.on(l),
    onRoasterConnectResult: (l: (ok: boolean, message?: string) => void) =>
      listeners.roasterConnectResult.on(l),
    onControlAck: (l: (ack: ControlAck) => void) => listeners.controlAck.on(l),
  };
}

export type BridgeClient = ReturnType<typeof createBridgeClient>;
