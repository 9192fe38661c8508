// Test support: a stand-in for the phidget22 module with the calls the client makes, recording them and letting
// a test choose how the server and each channel answer, and push temperature changes.
import type {
  Phidget22Like,
  PhidgetConnectionLike,
  PhidgetConnectionOptions,
  TemperatureSensorLike,
} from './phidget-client';

// 'library-timeout' rejects once the given open limit passes, as the library does; 'hang' never settles.
export type OpenBehaviour = 'ok' | 'library-timeout' | 'hang';

export interface FakeBehaviour {
  serverRefuses?: boolean;
  // Per channel number.
  open?: Partial<Record<number, OpenBehaviour>>;
  rejectDataInterval?: boolean;
}

export class FakeConnection implements PhidgetConnectionLike {
  closed = 0;
  connectCalls = 0;
  constructor(
    readonly options: PhidgetConnectionOptions,
    private readonly behaviour: FakeBehaviour,
  ) {}

  connect(): Promise<void> {
    this.connectCalls += 1;
    if (this.behaviour.serverRefuses) return Promise.reject(new Error('connect ECONNREFUSED 127.0.0.1:8989'));
    return Promise.resolve();
  }

  close(): void {
    this.closed += 1;
  }
}

export class FakeSensor implements TemperatureSensorLike {
  channel: number | null = null;
  hubPort: number | null = null;
  dataInterval: number | null = null;
  openTimeout: number | undefined;
  opened = false;
  closed = 0;
  onTemperatureChange: ((temperature: number) => void) | null = null;
  onError: ((code: number, description: string) => void) | null = null;

  constructor(private readonly behaviour: FakeBehaviour) {}

  setChannel(channel: number): void {
    this.channel = channel;
  }

  setHubPort(hubPort: number): void {
    this.hubPort = hubPort;
  }

  setDataInterval(interval: number): Promise<void> {
    if (!this.opened) return Promise.reject(new Error('Not attached'));
    if (this.behaviour.rejectDataInterval) return Promise.reject(new Error('Value is out of range'));
    this.dataInterval = interval;
    return Promise.resolve();
  }

  open(timeout?: number): Promise<void> {
    this.openTimeout = timeout;
    const mode = this.behaviour.open?.[this.channel ?? -1] ?? 'ok';
    if (mode === 'hang') return new Promise<void>(() => undefined);
    if (mode === 'library-timeout') {
      return new Promise<void>((_, reject) => setTimeout(() => reject(new Error('Open timed out')), timeout ?? 0));
    }
    this.opened = true;
    return Promise.resolve();
  }

  close(): Promise<void> {
    this.closed += 1;
    this.opened = false;
    return Promise.resolve();
  }

  // A temperature change from the board, as the library delivers it.
  report(temperature: number): void {
    this.onTemperatureChange?.(temperature);
  }
}

export function createFakePhidget22(behaviour: FakeBehaviour = {}) {
  const connections: FakeConnection[] = [];
  const sensors: FakeSensor[] = [];
  const library: Phidget22Like = {
    NetworkConnection: class extends FakeConnection {
      constructor(options: PhidgetConnectionOptions) {
        super(options, behaviour);
        connections.push(this);
      }
    },
    TemperatureSensor: class extends FakeSensor {
      constructor() {
        super(behaviour);
        sensors.push(this);
      }
    },
  };
  const sensorOn = (channel: number) => {
    const found = sensors.filter((s) => s.channel === channel).at(-1);
    if (!found) throw new Error(`no sensor on channel ${channel}`);
    return found;
  };
  return { library, connections, sensors, sensorOn };
}
