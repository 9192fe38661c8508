// A Web Serial port object over a real pseudo-terminal, so page code can talk to roaster-sim from Node: the
// line is put in raw mode with stty, bytes come in through a tty stream and go out with plain writes. Like a
// browser's port, it hands out a fresh readable stream after a reader cancels, and drops bytes no stream wants.
import { execFileSync } from 'node:child_process';
import { closeSync, constants, openSync, writeSync } from 'node:fs';
import { ReadStream } from 'node:tty';

import type { SerialOpenOptions, WebSerial, WebSerialPort } from '../serial-ports';
import type { UsbInfo } from '../usb-adapters';

export class PtyPort implements WebSerialPort {
  opened: SerialOpenOptions | null = null;
  private fd: number | null = null;
  private input: ReadStream | null = null;
  private stream: ReadableStream<Uint8Array> | null = null;
  private controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  private output: WritableStream<Uint8Array> | null = null;

  constructor(
    public path: string,
    private readonly info: UsbInfo = { usbVendorId: 0x0403, usbProductId: 0x6001 },
  ) {}

  getInfo(): UsbInfo {
    return this.info;
  }

  async open(options: SerialOpenOptions): Promise<void> {
    if (this.opened) throw Object.assign(new Error('The port is already open.'), { name: 'InvalidStateError' });
    execFileSync('stty', ['-F', this.path, 'raw', '-echo']);
    const fd = openSync(this.path, constants.O_RDWR | constants.O_NOCTTY);
    this.fd = fd;
    this.input = new ReadStream(fd);
    this.input.on('data', (chunk: Buffer) => this.controller?.enqueue(new Uint8Array(chunk)));
    this.input.on('error', () => this.controller?.error(new Error('The device has been lost.')));
    this.output = new WritableStream<Uint8Array>({ write: (chunk) => void writeSync(fd, chunk) });
    this.opened = options;
  }

  async close(): Promise<void> {
    this.opened = null;
    this.stream = null;
    this.controller = null;
    this.output = null;
    const input = this.input;
    this.input = null;
    if (input && !input.closed) {
      // Destroying the tty stream closes its descriptor.
      await new Promise<void>((resolve) => {
        input.once('close', () => resolve());
        input.destroy();
      });
    } else if (!input && this.fd !== null) {
      closeSync(this.fd);
    }
    this.fd = null;
  }

  get readable(): ReadableStream<Uint8Array> | null {
    if (!this.opened) return null;
    if (!this.stream) {
      this.stream = new ReadableStream<Uint8Array>({
        start: (controller) => {
          this.controller = controller;
        },
        cancel: () => {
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
}

export class PtyWebSerial implements WebSerial {
  constructor(readonly port: PtyPort) {}

  async getPorts(): Promise<WebSerialPort[]> {
    return [this.port];
  }

  async requestPort(): Promise<WebSerialPort> {
    return this.port;
  }
}
