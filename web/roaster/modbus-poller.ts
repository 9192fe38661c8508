// The poll cycle of the serial roaster link: BT and ET (one retry each) and the configured control values,
// one read at a time, then one Reading with rate of rise for every listener, and a one-per-second history.
// How a read reaches the roaster, and what a lost link leads to, belong to SimpleSerial.
import type { Clock, Timers, TimerHandle } from './effects';
import { celsiusFromFahrenheit } from './fahrenheit';
import type { ChannelRead, SerialType } from './modbus-frame';
import { RateOfRise } from './rate-of-rise';
import type { Reading } from './reading';

export interface PollConfig {
  baudRate: number;
  dataBits?: number;
  stopBits?: number;
  parity?: 'none' | 'odd' | 'even';
  portName?: string;
  serialType?: SerialType;
  samplingInterval?: number;
  bt?: ChannelRead;
  et?: ChannelRead;
  gas?: ChannelRead;
  airflow?: ChannelRead;
  drumSpeed?: ChannelRead;
  // A controller that reports °F; its BT and ET are kept in °C from the moment they are read.
  temperatureUnit?: 'F';
}

export interface PollHistoryEntry {
  time: number;
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  gas?: number;
  airflow?: number;
  drumSpeed?: number;
}

export interface LatestValues {
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  gas: number | null;
  airflow: number | null;
  drumSpeed: number | null;
}

export const DEFAULT_SAMPLING_INTERVAL = 500;
export const HISTORY_LIMIT = 3600;
export const FAILED_CYCLES_UNTIL_LOST = 10;
const HISTORY_SPACING_MS = 1000;
const CONTROL_CHANNELS = ['gas', 'airflow', 'drumSpeed'] as const;

export interface PollerDeps {
  clock: Clock;
  timers: Timers;
  config: () => PollConfig | null;
  readChannel: (read: ChannelRead) => Promise<number | null>;
  // Ten cycles in a row without BT or ET.
  onLost: () => void;
  // After each emitted reading, for the owner's snapshot.
  onReading?: (reading: Reading) => void;
}

export class ModbusPoller {
  readonly history: PollHistoryEntry[] = [];
  private readonly listeners = new Set<(reading: Reading) => void>();
  private polling = false;
  private generation = 0;
  private timer: TimerHandle | null = null;
  private failures = 0;
  private latest: LatestValues = { bt: 0, et: 0, btRor: 0, etRor: 0, gas: null, airflow: null, drumSpeed: null };
  private readonly rise = new RateOfRise();

  constructor(private readonly deps: PollerDeps) {}

  onData(listener: (reading: Reading) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  isPolling(): boolean {
    return this.polling;
  }

  startPolling(): void {
    if (this.polling) return;
    this.polling = true;
    this.rise.reset();
    const generation = ++this.generation;
    void this.cycle(generation);
  }

  stopPolling(): void {
    this.polling = false;
    this.generation++;
    if (this.timer !== null) this.deps.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  resetFailures(): void {
    this.failures = 0;
  }

  getLatest(): LatestValues {
    return { ...this.latest };
  }

  getHistory(): PollHistoryEntry[] {
    return this.history.slice();
  }

  clearHistory(): void {
    this.history.length = 0;
    this.rise.reset();
  }

  restoreHistory(entries: PollHistoryEntry[]): void {
    this.history.splice(0, this.history.length, ...entries.slice(-HISTORY_LIMIT));
  }

  private async readWithRetry(read: ChannelRead): Promise<number | null> {
    return (await this.deps.readChannel(read)) ?? (await this.deps.readChannel(read));
  }

  private async cycle(generation: number): Promise<void> {
    const config = this.deps.config();
    if (!config || generation !== this.generation) return;
    const timestamp = this.deps.clock.now();
    let success = false;
    for (const role of ['bt', 'et'] as const) {
      const read = config[role];
      const value = read ? await this.readWithRetry(read) : null;
      if (value !== null) {
        this.latest[role] = config.temperatureUnit === 'F' ? celsiusFromFahrenheit(value) : value;
        success = true;
      }
    }
    for (const role of CONTROL_CHANNELS) {
      const read = config[role];
      const value = read ? await this.deps.readChannel(read) : null;
      if (value !== null) this.latest[role] = value;
    }
    // Stopped while the reads were on the line: this cycle's result belongs to a link that is gone.
    if (generation !== this.generation) return;
    if (!success && ++this.failures >= FAILED_CYCLES_UNTIL_LOST) {
      this.failures = 0;
      this.deps.onLost();
      return;
    }
    if (success) this.failures = 0;
    this.emit(this.readingAt(timestamp, config));
    if (this.polling && generation === this.generation) {
      this.timer = this.deps.timers.setTimeout(() => {
        this.timer = null;
        void this.cycle(generation);
      }, config.samplingInterval ?? DEFAULT_SAMPLING_INTERVAL);
    }
  }

  private readingAt(timestamp: number, config: PollConfig): Reading {
    const { bt, et } = this.latest;
    Object.assign(this.latest, this.rise.next(bt, et, timestamp));
    const reading: Reading = { bt, et, btRor: this.latest.btRor, etRor: this.latest.etRor, timestamp };
    for (const role of CONTROL_CHANNELS) {
      const value = this.latest[role];
      if (config[role] && value !== null) reading[role] = value;
    }
    return reading;
  }

  private emit(reading: Reading): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(reading);
      } catch {
        // One screen's failure must not stop the roast for the others.
      }
    }
    const last = this.history.at(-1);
    if (!last || reading.timestamp - last.time >= HISTORY_SPACING_MS) {
      const { timestamp, ...values } = reading;
      this.history.push({ time: timestamp, ...values });
      if (this.history.length > HISTORY_LIMIT) this.history.shift();
    }
    this.deps.onReading?.(reading);
  }
}
