// A Modbus slave for tests that misbehaves on request, and the two ways a page reaches it: a fake desktop
// host answering `serial_transfer` as the native command does, and a fake Web Serial port built on real web
// streams. Only the port-object boundary is faked; everything above it is the code under test.
import type { DesktopInvoke } from '../effects';
import { crc16Modbus, lrc, unpackAscii, type SerialType } from '../modbus-frame';
import type { SerialOpenOptions, WebSerial, WebSerialPort } from '../serial-ports';
import type { UsbInfo } from '../usb-adapters';
import type { ManualTime } from './manual-time';

export type Misbehaviour = 'silence' | 'short' | 'badCrc' | 'split' | 'trailing' | 'exception';

export interface Transmission {
  pieces: number[][];
  // Delay of each piece after the request, in ms.
  delays: number[];
}

const REPLY_LATENCY_MS = 20;
const SPLIT_GAP_MS = 30;

export class FakeRoaster {
  readonly requests: { at: number; bytes: number[] }[] = [];
  // One entry consumed per request; `always` applies when the script is empty.
  script: (Misbehaviour | null)[] = [];
  always: Misbehaviour | null = null;
  private readonly words = new Map<string, number>();

  constructor(
    private readonly time: ManualTime,
    public serialType: SerialType = 'RTU',
  ) {}

  setWord(slave: number, fc: number, address: number, word: number): void {
    this.words.set(`${slave}:${fc}:${address}`, word & 0xffff);
  }

  setInt(slave: number, fc: number, address: number, value: number): void {
    this.setWord(slave, fc, address, value < 0 ? value + 65536 : value);
  }

  setFloat(slave: number, fc: number, address: number, value: number): void {
    const view = new DataView(new ArrayBuffer(4));
    view.setFloat32(0, value);
    this.setWord(slave, fc, address, view.getUint16(0));
    this.setWord(slave, fc, address + 1, view.getUint16(2));
  }

  private frame(bytes: number[]): number[] {
    if (this.serialType === 'ASCII') {
      const hex = [...bytes, lrc(bytes)].map((b) => b.toString(16).padStart(2, '0').toUpperCase()).join('');
      return Array.from(`:${hex}\r\n`, (c) => c.charCodeAt(0));
    }
    const crc = crc16Modbus(bytes);
    return [...bytes, crc & 0xff, crc >> 8];
  }

  private pdu(request: number[]): number[] | null {
    const body = this.serialType === 'ASCII' ? unpackAscii(request) : request;
    if (!body || body.length < 6) return null;
    const [slave, fc, addrHi, addrLo, , count] = body;
    const address = (addrHi << 8) | addrLo;
    const data: number[] = [];
    for (let i = 0; i < count; i++) {
      const word = this.words.get(`${slave}:${fc}:${address + i}`) ?? 0;
      data.push(word >> 8, word & 0xff);
    }
    return [slave, fc, 2 * count, ...data];
  }

  respond(request: number[]): Transmission | null {
    this.requests.push({ at: this.time.now(), bytes: request });
    const fault = this.script.length > 0 ? this.script.shift()! : this.always;
    const pdu = this.pdu(request);
    if (!pdu || fault === 'silence') return null;
    if (fault === 'exception') return { pieces: [this.frame([pdu[0], pdu[1] | 0x80, 2])], delays: [REPLY_LATENCY_MS] };
    let reply = this.frame(pdu);
    if (fault === 'badCrc') reply[reply.length - (this.serialType === 'ASCII' ? 3 : 1)] ^= 0x01;
    if (fault === 'short') reply = reply.slice(0, 3);
    if (fault === 'trailing') reply = [...reply, 0, 0, 0];
    if (fault === 'split') {
      const half = Math.floor(reply.length / 2);
      return { pieces: [reply.slice(0, half), reply.slice(half)], delays: [REPLY_LATENCY_MS, REPLY_LATENCY_MS + SPLIT_GAP_MS] };
    }
    return { pieces: [reply], delays: [REPLY_LATENCY_MS] };
  }
}

// The native command's contract: at least 50 ms, 5 ms before writing, and whatever arrived when either the
// expected length is in or the time-out has passed.
export class FakeDesktopHost implements DesktopInvoke {
  readonly calls: { cmd: string; args?: Record<string, unknown>; at: number }[] = [];
  connectError: string | null = null;
  ports = ['/dev/ttyUSB0 (USB Serial)'];

  constructor(
    private readonly time: ManualTime,
    readonly device: FakeRoaster,
  ) {}

  callsOf(cmd: string) {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  async invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args, at: this.time.now() });
    switch (cmd) {
      case 'connect_serial':
        if (this.connectError) throw this.connectError;
        return `시리얼 포트 ${args?.port} 연결 성공 (${args?.baudRate}bps)`;
      case 'disconnect_serial':
        return null;
      case 'list_serial_ports':
        return this.ports;
      case 'serial_transfer':
        return this.transfer(args as { request: number[]; expectedLen: number; timeoutMs: number });
      default:
        throw `unknown command ${cmd}`;
    }
  }

  private transfer({ request, expectedLen, timeoutMs }: { request: number[]; expectedLen: number; timeoutMs: number }) {
    const limit = Math.max(50, timeoutMs);
    return new Promise<number[]>((resolve) => {
      this.time.setTimeout(() => {
        const reply = this.device.respond(request);
        const arrived: number[] = [];
        let done = false;
        const finish = () => {
          if (!done) resolve(arrived.slice());
          done = true;
        };
        this.time.setTimeout(finish, limit);
        reply?.pieces.forEach((piece, i) => {
          if (reply.delays[i] >= limit) return;
          this.time.setTimeout(() => {
            if (done) return;
            arrived.push(...piece);
            if (arrived.length >= expectedLen) finish();
          }, reply.delays[i]);
        });
      }, 5);
    });
  }
}

// A port whose readable stream is renewed after a cancel, as a browser's is while the port stays open.
export class FakeSerialPort implements WebSerialPort {
  opened: SerialOpenOptions | null = null;
  openCount = 0;
  closeCount = 0;
  private stream: ReadableStream<Uint8Array> | null = null;
  private controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  private output: WritableStream<Uint8Array> | null = null;

  constructor(
    private readonly time: ManualTime,
    readonly device: FakeRoaster,
    private readonly info: UsbInfo = {},
  ) {}

  getInfo(): UsbInfo {
    return this.info;
  }

  async open(options: SerialOpenOptions): Promise<void> {
    if (this.opened) throw Object.assign(new Error('The port is already open.'), { name: 'InvalidStateError' });
    this.opened = options;
    this.openCount += 1;
    this.output = new WritableStream<Uint8Array>({ write: (chunk) => this.deliver(Array.from(chunk)) });
  }

  async close(): Promise<void> {
    this.closeCount += 1;
    this.opened = null;
    this.stream = null;
    this.controller = null;
    this.output = null;
  }

  get readable(): ReadableStream<Uint8Array> | null {
    if (!this.opened) return null;
    if (!this.stream) {
      this.stream = new ReadableStream<Uint8Array>({
        start: (controller) => {
          this.controller = controller;
        },
        cancel: () => {
          // Bytes still on their way are lost with the cancelled stream.
          this.stream = null;
          this.controller = null;
        },
      });
    }
    return this.stream;
  }

  get writable(): WritableStream<Uint8Array> | null {
    return this.opened ? this.output : null;
  }

  private deliver(request: number[]): void {
    const reply = this.device.respond(request);
    const controller = this.controller;
    reply?.pieces.forEach((piece, i) => {
      this.time.setTimeout(() => {
        if (controller === this.controller) controller?.enqueue(Uint8Array.from(piece));
      }, reply.delays[i]);
    });
  }
}

export class FakeWebSerial implements WebSerial {
  granted: FakeSerialPort[] = [];
  // What the chooser dialog answers: a port, or the error a cancelled dialog throws.
  choice: FakeSerialPort | Error | null = null;
  dialogs = 0;

  async getPorts(): Promise<WebSerialPort[]> {
    return this.granted;
  }

  async requestPort(): Promise<WebSerialPort> {
    this.dialogs += 1;
    if (this.choice instanceof Error || this.choice === null) {
      throw this.choice ?? Object.assign(new Error('No port selected by the user.'), { name: 'NotFoundError' });
    }
    return this.choice;
  }
}

export class MemoryStore {
  readonly data = new Map<string, string>();
  // Writes longer than this throw, as a full storage does.
  quota = Infinity;

  getItem(key: string): string | null {
    return this.data.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (value.length > this.quota) throw Object.assign(new Error('quota exceeded'), { name: 'QuotaExceededError' });
    this.data.set(key, value);
  }

  removeItem(key: string): void {
    this.data.delete(key);
  }
}
