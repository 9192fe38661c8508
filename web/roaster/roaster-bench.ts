// The connection bench behind the developer page: connects the page's SimpleSerial with a catalogue model's
// or a simple int map's poll plan, and records what came back (readings with their cycle time, connect and
// disconnect events, the last error) for the page and for tests and benchmarks that drive it.
import { getCatalogModel } from './catalog';
import type { Clock } from './effects';
import type { Reading } from './reading';
import { errorMessageOf } from './serial-ports';
import { DEFAULT_SIMPLE_INT_MAP, pollConfigFromCatalogModel, pollConfigFromSimpleMap, type SimpleIntMap } from './poll-plan';
import type { SimpleSerial } from './simple-serial';

export interface BenchConnectRequest {
  // Desktop host: a name from ports(). A browser asks in its own port dialog instead.
  port?: string;
  brand?: string;
  model?: string;
  // Used when no catalogue model is named; missing fields take the defaults.
  map?: Partial<SimpleIntMap>;
  baudRate?: number;
  samplingInterval?: number;
}

export interface TimedReading extends Reading {
  // From the cycle's start (its timestamp) to the moment the reading reached the listeners.
  cycleMs: number;
}

export interface BenchEvent {
  kind: 'connect' | 'disconnect';
  at: number;
}

export type BenchErrorKind = 'portsFailed' | 'unknownModel' | 'connectFailed';

export interface BenchError {
  kind: BenchErrorKind;
  detail?: string;
}

export interface BenchState {
  connected: boolean;
  polling: boolean;
  reconnectPending: boolean;
  readingCount: number;
  last: TimedReading | null;
  events: BenchEvent[];
  error: BenchError | null;
}

// What the page puts on window for tests and benchmarks; every result is plain JSON.
export interface RoasterBenchDriver {
  ports(): Promise<string[]>;
  connect(request: BenchConnectRequest): Promise<boolean>;
  disconnect(): Promise<void>;
  start(): void;
  stop(): void;
  readings(): TimedReading[];
  clearReadings(): void;
  state(): BenchState;
  // The lost-link path, as a failed health check enters it.
  loseConnection(): void;
}

// Enough for many minutes of polling; the oldest go first.
export const BENCH_READING_LIMIT = 5000;

export class RoasterBench {
  private readonly kept: TimedReading[] = [];
  private readonly events: BenchEvent[] = [];
  private error: BenchError | null = null;
  private snapshot: BenchState;
  private readonly listeners = new Set<() => void>();
  private readonly unsubscribes: (() => void)[];

  constructor(
    private readonly serial: SimpleSerial,
    private readonly clock: Clock,
  ) {
    this.unsubscribes = [
      serial.onData((reading) => this.keep(reading)),
      serial.onConnect(() => this.note('connect')),
      serial.onDisconnect(() => this.note('disconnect')),
      serial.subscribe(() => this.changed()),
    ];
    this.snapshot = this.makeSnapshot();
  }

  dispose(): void {
    for (const unsubscribe of this.unsubscribes) unsubscribe();
    this.listeners.clear();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): BenchState => this.snapshot;

  ports = async (): Promise<string[]> => {
    try {
      return await this.serial.listSerialPorts();
    } catch (error) {
      this.fail({ kind: 'portsFailed', detail: errorMessageOf(error) });
      return [];
    }
  };

  connect = async (request: BenchConnectRequest): Promise<boolean> => {
    const overrides = { portName: request.port, baudRate: request.baudRate, samplingInterval: request.samplingInterval };
    let plan = pollConfigFromSimpleMap({ ...DEFAULT_SIMPLE_INT_MAP, ...request.map }, overrides);
    if (request.brand || request.model) {
      const model = getCatalogModel(request.brand ?? '', request.model ?? '');
      const fromModel = model ? pollConfigFromCatalogModel(model, overrides) : null;
      if (!fromModel) {
        this.fail({ kind: 'unknownModel', detail: `${request.brand} / ${request.model}` });
        return false;
      }
      plan = fromModel;
    }
    this.error = null;
    const linked = await this.serial.connect(plan);
    if (linked) this.changed();
    else this.fail({ kind: 'connectFailed' });
    return linked;
  };

  disconnect = (): Promise<void> => this.serial.disconnect();
  start = (): void => this.serial.startPolling();
  stop = (): void => this.serial.stopPolling();
  readings = (): TimedReading[] => this.kept.map((r) => ({ ...r }));
  state = (): BenchState => this.makeSnapshot();
  loseConnection = (): void => this.serial.handleConnectionLost();

  clearReadings = (): void => {
    this.kept.length = 0;
    this.changed();
  };

  asDriver(): RoasterBenchDriver {
    const { ports, connect, disconnect, start, stop, readings, clearReadings, state, loseConnection } = this;
    return { ports, connect, disconnect, start, stop, readings, clearReadings, state, loseConnection };
  }

  private keep(reading: Reading): void {
    this.kept.push({ ...reading, cycleMs: this.clock.now() - reading.timestamp });
    if (this.kept.length > BENCH_READING_LIMIT) this.kept.shift();
    this.changed();
  }

  private note(kind: BenchEvent['kind']): void {
    this.events.push({ kind, at: this.clock.now() });
    this.changed();
  }

  private fail(error: BenchError): void {
    this.error = error;
    this.changed();
  }

  private makeSnapshot(): BenchState {
    const serial = this.serial.getSnapshot();
    return {
      connected: serial.connected,
      polling: serial.polling,
      reconnectPending: serial.reconnectPending,
      readingCount: this.kept.length,
      last: this.kept.at(-1) ?? null,
      events: [...this.events],
      error: this.error,
    };
  }

  private changed(): void {
    this.snapshot = this.makeSnapshot();
    for (const listener of [...this.listeners]) listener();
  }
}
