// The page's Phidget temperature client: BT and ET from a Phidget Network Server through the phidget22 library,
// which is loaded on the first connect only so that pages without a Phidget machine never download it.
import type { PhidgetChannelSettings, PhidgetSettings } from './phidget-settings';
import { realTimers, type Logger, type TimerHandle, type Timers } from '../effects';
import { createEmitter } from '../emitter';
import { RateOfRise } from '../rate-of-rise';
import type { Reading } from '../reading';

export const CHANNEL_OPEN_TIMEOUT_MS = 5000;
export const FIRST_VALUE_LIMIT_MS = 8000;
export const STALL_FLOOR_MS = 6000;
export const STALL_INTERVALS = 5;
const FALLBACK_SAMPLING_MS = 1000;

// The part of phidget22's network connection the client uses.
export interface PhidgetConnectionLike {
  connect(): Promise<void>;
  close(): void;
}

export interface PhidgetConnectionOptions {
  hostname: string;
  port: number;
  onError?: (code: number, message: string) => void;
}

// The part of phidget22's TemperatureSensor the client uses.
export interface TemperatureSensorLike {
  setChannel(channel: number): void;
  setHubPort(hubPort: number): void;
  setDataInterval(interval: number): Promise<void>;
  onTemperatureChange: ((temperature: number) => void) | null;
  onError: ((code: number, description: string) => void) | null;
  open(timeout?: number): Promise<void>;
  close(): Promise<void>;
}

export interface Phidget22Like {
  NetworkConnection: new (options: PhidgetConnectionOptions) => PhidgetConnectionLike;
  TemperatureSensor: new () => TemperatureSensorLike;
}

export interface PhidgetClientOptions {
  loadLibrary?: () => Promise<Phidget22Like>;
  now?: () => number;
  timers?: Timers;
  log?: Logger;
}

type Role = 'bt' | 'et';

interface ChannelState {
  value: number;
  reported: boolean;
}

const round1 = (value: number) => Math.round(value * 10) / 10;

// Offsets are in the board's °C, so they are added before any conversion to °F.
export function convertTemperature(measured: number, channel: Pick<PhidgetChannelSettings, 'offset' | 'unit'>): number {
  const celsius = measured + (Number.isFinite(channel.offset) ? channel.offset : 0);
  return round1(channel.unit === 'F' ? (celsius * 9) / 5 + 32 : celsius);
}

export function staleLimitMs(samplingInterval: number | undefined, anyValueYet: boolean): number {
  if (!anyValueYet) return FIRST_VALUE_LIMIT_MS;
  const interval = samplingInterval && samplingInterval > 0 ? samplingInterval : FALLBACK_SAMPLING_MS;
  return Math.max(STALL_FLOOR_MS, STALL_INTERVALS * interval);
}

const loadPhidget22 = (): Promise<Phidget22Like> => import('phidget22');

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class PhidgetClient {
  private readonly loadLibrary: () => Promise<Phidget22Like>;
  private readonly now: () => number;
  private readonly timers: Timers;
  private readonly log: Logger;
  private readonly listeners = new Set<(reading: Reading) => void>();
  private readonly connects = createEmitter<[]>();
  private readonly disconnects = createEmitter<[]>();

  private connection: PhidgetConnectionLike | null = null;
  private sensors: Partial<Record<Role, TemperatureSensorLike>> = {};
  private connected = false;
  private channels: Record<Role, ChannelState> = { bt: blankChannel(), et: blankChannel() };
  private readonly rise = new RateOfRise();
  private lastValueAt: number | null = null;
  private connectedAt = 0;
  private samplingInterval = FALLBACK_SAMPLING_MS;
  private timer: TimerHandle | null = null;
  // Bumped by every disconnect so a connect still in flight notices it was superseded.
  private session = 0;

  constructor(options: PhidgetClientOptions = {}) {
    this.loadLibrary = options.loadLibrary ?? loadPhidget22;
    this.now = options.now ?? (() => Date.now());
    this.timers = options.timers ?? realTimers;
    this.log = options.log ?? ((message, detail) => console.warn(message, detail));
  }

  async connect(settings: PhidgetSettings): Promise<boolean> {
    // Also supersedes a connect still in flight, which then gives up its own objects.
    await this.disconnect();
    const session = this.session;
    let library: Phidget22Like;
    try {
      library = await this.loadLibrary();
    } catch (error) {
      this.log('[Phidget] 라이브러리를 불러오지 못했습니다', describe(error));
      return false;
    }
    if (session !== this.session) return false;
    try {
      await this.open(library, settings, session);
    } catch (error) {
      // A superseded attempt's objects were closed by the disconnect that superseded it.
      if (session !== this.session) return false;
      this.log('[Phidget] 연결 실패', describe(error));
      await this.disconnect();
      return false;
    }
    if (session !== this.session) return false;
    this.connected = true;
    this.connectedAt = this.now();
    this.samplingInterval = settings.samplingInterval;
    this.scheduleTick();
    this.connects.emit();
    return true;
  }

  async disconnect(): Promise<void> {
    this.session += 1;
    const wasConnected = this.connected;
    this.connected = false;
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    const sensors = Object.values(this.sensors);
    const connection = this.connection;
    this.sensors = {};
    this.connection = null;
    this.channels = { bt: blankChannel(), et: blankChannel() };
    this.rise.reset();
    this.lastValueAt = null;
    for (const sensor of sensors) {
      sensor.onTemperatureChange = null;
      sensor.onError = null;
      await sensor.close().catch(() => undefined);
    }
    try {
      connection?.close();
    } catch {
      // already closed
    }
    if (wasConnected) this.disconnects.emit();
  }

  isConnected(): boolean {
    return this.connected;
  }

  onData(listener: (reading: Reading) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  // After every connect that succeeded.
  onConnect(listener: () => void): () => void {
    return this.connects.on(listener);
  }

  // When a connected client lets go: data stopped, or an explicit disconnect.
  onDisconnect(listener: () => void): () => void {
    return this.disconnects.on(listener);
  }

  private async open(library: Phidget22Like, settings: PhidgetSettings, session: number): Promise<void> {
    const connection = new library.NetworkConnection({
      hostname: settings.serverAddress,
      port: settings.serverPort,
      onError: (code, message) => this.log('[Phidget] 서버 연결 오류', { code, message }),
    });
    this.connection = connection;
    await connection.connect();
    for (const role of ['bt', 'et'] as const) {
      if (session !== this.session) return;
      const channel = settings[role];
      if (channel.enabled) await this.openChannel(library, role, channel, settings.samplingInterval, session);
    }
  }

  private async openChannel(
    library: Phidget22Like,
    role: Role,
    channel: PhidgetChannelSettings,
    samplingInterval: number,
    session: number,
  ): Promise<void> {
    const sensor = new library.TemperatureSensor();
    this.sensors[role] = sensor;
    sensor.setChannel(channel.channel);
    sensor.setHubPort(channel.hubId);
    sensor.onTemperatureChange = (temperature) => {
      if (session === this.session) this.store(role, convertTemperature(temperature, channel));
    };
    sensor.onError = (code, description) => {
      this.log(`[Phidget] ${role.toUpperCase()} 채널 오류`, { code, description });
    };
    await this.withinOpenLimit(sensor.open(CHANNEL_OPEN_TIMEOUT_MS), role);
    // The library accepts an interval only once the channel is attached; a board that refuses it keeps its own.
    await sensor.setDataInterval(samplingInterval).catch((error: unknown) => {
      this.log(`[Phidget] ${role.toUpperCase()} 데이터 간격 설정 실패`, describe(error));
    });
  }

  // The library's own limit is the first line; this one holds if its promise never settles.
  private withinOpenLimit(opening: Promise<void>, role: Role): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      const limit = this.timers.setTimeout(
        () => reject(new Error(`${role.toUpperCase()} 채널 열기 시간 초과 (${CHANNEL_OPEN_TIMEOUT_MS}ms)`)),
        CHANNEL_OPEN_TIMEOUT_MS,
      );
      opening.then(
        () => {
          this.timers.clearTimeout(limit);
          resolve();
        },
        (error: unknown) => {
          this.timers.clearTimeout(limit);
          reject(error instanceof Error ? error : new Error(String(error)));
        },
      );
    });
  }

  private store(role: Role, value: number): void {
    const state = this.channels[role];
    state.value = value;
    state.reported = true;
    this.lastValueAt = this.now();
  }

  private scheduleTick(): void {
    this.timer = this.timers.setTimeout(() => this.tick(), this.samplingInterval);
  }

  private tick(): void {
    this.timer = null;
    if (!this.connected) return;
    const now = this.now();
    const since = this.lastValueAt ?? this.connectedAt;
    const limit = staleLimitMs(this.samplingInterval, this.lastValueAt !== null);
    if (now - since > limit) {
      const what = this.lastValueAt === null ? '데이터 수신 없음' : '데이터 수신 중단';
      this.log(`[Phidget] ${what} — 연결을 끊습니다`, { elapsedMs: now - since, limitMs: limit });
      void this.disconnect();
      return;
    }
    this.scheduleTick();
    if (this.channels.bt.reported && this.channels.et.reported) this.emit(now);
  }

  private emit(now: number): void {
    const { bt, et } = this.channels;
    const reading: Reading = { bt: bt.value, et: et.value, ...this.rise.next(bt.value, et.value, now), timestamp: now };
    for (const listener of [...this.listeners]) {
      try {
        listener(reading);
      } catch {
        // A listener's failure is its own.
      }
    }
  }
}

function blankChannel(): ChannelState {
  return { value: 0, reported: false };
}
