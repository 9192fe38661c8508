// A stand-in for the browser's Web Serial, at its narrowest boundary: one port object (open, readable,
// writable, getInfo, close, disconnect events) installed by an init script, whose bytes travel through
// Playwright bindings to a real pty opened here in the test process. Everything above the port object is the
// page's own code.
import { execFileSync } from 'node:child_process';
import { closeSync, constants, openSync, writeSync } from 'node:fs';
import { ReadStream } from 'node:tty';
import type { BrowserContext, Page } from 'playwright-core';

// Runs in the page before its own scripts. Bytes go out through window.__webSerialOpen/Write/Close (bindings)
// and come in through window.__webSerialFeed; window.__webSerialLost is the device going away.
function installFakeSerial() {
  type Binding = (...args: unknown[]) => Promise<unknown>;
  const host = window as unknown as Record<string, Binding>;
  const serial = new EventTarget();
  let present = true;
  let granted = false;
  let opened = false;
  let stream: ReadableStream<Uint8Array> | null = null;
  let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  let writable: WritableStream<Uint8Array> | null = null;
  const lostError = () => new DOMException('The device has been lost.', 'NetworkError');

  // Accessors must stay accessors: Object.assign would copy their values once.
  const port = Object.defineProperties(new EventTarget(), Object.getOwnPropertyDescriptors({
    getInfo: () => ({ usbVendorId: 0x0403, usbProductId: 0x6001 }),
    async open(options: unknown) {
      if (opened) throw new DOMException('The port is already open.', 'InvalidStateError');
      if (!present) throw new DOMException('Failed to open serial port.', 'NetworkError');
      await host.__webSerialOpen(options);
      opened = true;
      writable = new WritableStream<Uint8Array>({
        write: async (chunk) => {
          if (!present) throw lostError();
          await host.__webSerialWrite(Array.from(chunk));
        },
      });
    },
    async close() {
      opened = false;
      stream = null;
      controller = null;
      writable = null;
      await host.__webSerialClose();
    },
    // A cancelled stream is replaced on the next access while the port stays open, as the browser does.
    get readable() {
      if (!opened || !present) return null;
      if (!stream) {
        stream = new ReadableStream<Uint8Array>({
          start: (c) => {
            controller = c;
          },
          cancel: () => {
            stream = null;
            controller = null;
          },
        });
      }
      return stream;
    },
    get writable() {
      return opened && present ? writable : null;
    },
  }));

  (window as unknown as Record<string, unknown>).__webSerialFeed = (bytes: number[]) => {
    controller?.enqueue(Uint8Array.from(bytes));
  };
  (window as unknown as Record<string, unknown>).__webSerialLost = () => {
    present = false;
    controller?.error(lostError());
    stream = null;
    controller = null;
    port.dispatchEvent(new Event('disconnect'));
    serial.dispatchEvent(new Event('disconnect'));
  };

  Object.defineProperty(navigator, 'serial', {
    configurable: true,
    value: Object.assign(serial, {
      getPorts: async () => (granted && present ? [port] : []),
      // The dialog offers the one device while it is plugged in; with nothing to choose the user can only cancel.
      requestPort: async () => {
        if (!present) throw new DOMException('No port selected by the user.', 'NotFoundError');
        granted = true;
        return port;
      },
    }),
  });
}

// The pty end of the fake port: raw mode, bytes in through a tty stream, out with plain writes.
class PtyEnd {
  private fd: number | null = null;
  private input: ReadStream | null = null;

  constructor(
    private readonly path: () => string,
    private readonly onData: (bytes: number[]) => void,
    private readonly onLost: () => void,
  ) {}

  open(): void {
    if (this.fd !== null) throw new Error('already open');
    execFileSync('stty', ['-F', this.path(), 'raw', '-echo']);
    const fd = openSync(this.path(), constants.O_RDWR | constants.O_NOCTTY);
    const input = new ReadStream(fd);
    input.on('data', (chunk: Buffer) => this.onData([...chunk]));
    // The simulator's unplug closes the other end: reads then fail with EIO.
    input.on('error', () => this.lost());
    input.on('end', () => this.lost());
    this.fd = fd;
    this.input = input;
  }

  write(bytes: number[]): void {
    if (this.fd === null) throw new Error('The port is closed.');
    writeSync(this.fd, Uint8Array.from(bytes));
  }

  close(): void {
    const input = this.input;
    this.input = null;
    if (input) input.destroy();
    else if (this.fd !== null) closeSync(this.fd);
    this.fd = null;
  }

  private lost(): void {
    if (this.input === null) return;
    this.close();
    this.onLost();
  }
}

export interface FakeSerialLink {
  // Options of every open() the page made.
  opens: unknown[];
  close(): void;
}

// Installs the fake on every page of the context, wired to the pty that `ptyPath` names at open time.
export async function installWebSerialOverPty(context: BrowserContext, ptyPath: () => string): Promise<FakeSerialLink> {
  let page: Page | null = null;
  const opens: unknown[] = [];
  const deliver = (script: string, arg?: number[]) => {
    page?.evaluate(({ script, arg }) => (window as unknown as Record<string, (a?: number[]) => void>)[script]?.(arg), { script, arg })
      .catch(() => undefined); // the page may be navigating away
  };
  const pty = new PtyEnd(ptyPath, (bytes) => deliver('__webSerialFeed', bytes), () => deliver('__webSerialLost'));
  await context.exposeBinding('__webSerialOpen', ({ page: from }, options: unknown) => {
    page = from;
    pty.open();
    opens.push(options);
  });
  await context.exposeBinding('__webSerialWrite', (_source, bytes: number[]) => pty.write(bytes));
  await context.exposeBinding('__webSerialClose', () => pty.close());
  await context.addInitScript(installFakeSerial);
  return { opens, close: () => pty.close() };
}

// ---- several granted ports ----

// As installFakeSerial, with one port object per entry; bindings and feeds carry the port's index.
function installFakeSerialPorts(infos: Array<{ usbVendorId?: number; usbProductId?: number }>) {
  type Binding = (...args: unknown[]) => Promise<unknown>;
  const host = window as unknown as Record<string, Binding>;
  const serial = new EventTarget();
  const ports = infos.map((info, index) => {
    let opened = false;
    let stream: ReadableStream<Uint8Array> | null = null;
    let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
    let writable: WritableStream<Uint8Array> | null = null;
    const port = Object.defineProperties(new EventTarget(), Object.getOwnPropertyDescriptors({
      getInfo: () => ({ ...info }),
      async open(options: unknown) {
        if (opened) throw new DOMException('The port is already open.', 'InvalidStateError');
        await host.__webSerialPortsOpen(index, options);
        opened = true;
        writable = new WritableStream<Uint8Array>({
          write: async (chunk) => {
            await host.__webSerialPortsWrite(index, Array.from(chunk));
          },
        });
      },
      async close() {
        opened = false;
        stream = null;
        controller = null;
        writable = null;
        await host.__webSerialPortsClose(index);
      },
      get readable() {
        if (!opened) return null;
        stream ??= new ReadableStream<Uint8Array>({
          start: (c) => {
            controller = c;
          },
          cancel: () => {
            stream = null;
            controller = null;
          },
        });
        return stream;
      },
      get writable() {
        return opened ? writable : null;
      },
    }));
    return { port, feed: (bytes: number[]) => controller?.enqueue(Uint8Array.from(bytes)) };
  });
  (window as unknown as Record<string, unknown>).__webSerialPortsFeed = ({ index, bytes }: { index: number; bytes: number[] }) =>
    ports[index]?.feed(bytes);
  Object.defineProperty(navigator, 'serial', {
    configurable: true,
    value: Object.assign(serial, {
      getPorts: async () => ports.map((p) => p.port),
      // The dialog hands out the first port; these tests pick from the granted list.
      requestPort: async () => ports[0].port,
    }),
  });
}

export interface FakePortSetup {
  usbVendorId?: number;
  usbProductId?: number;
  // The pty of the device behind the port; null for a port with nothing answering on it.
  pty: (() => string) | null;
}

export interface FakeSerialPorts {
  // The port index of every open() the page made, with its options.
  opens: Array<{ index: number; options: unknown }>;
  close(): void;
}

// Installs several ports, all granted from the start, on every page of the context.
export async function installWebSerialPortsOverPtys(context: BrowserContext, setups: FakePortSetup[]): Promise<FakeSerialPorts> {
  let page: Page | null = null;
  const opens: FakeSerialPorts['opens'] = [];
  const ends = setups.map((setup, index) =>
    setup.pty === null
      ? null
      : new PtyEnd(
          setup.pty,
          (bytes) => {
            page?.evaluate((arg) => (window as unknown as Record<string, (a: unknown) => void>).__webSerialPortsFeed?.(arg), { index, bytes })
              .catch(() => undefined); // the page may be navigating away
          },
          () => undefined,
        ),
  );
  await context.exposeBinding('__webSerialPortsOpen', ({ page: from }, index: number, options: unknown) => {
    page = from;
    ends[index]?.open();
    opens.push({ index, options });
  });
  await context.exposeBinding('__webSerialPortsWrite', (_source, index: number, bytes: number[]) => ends[index]?.write(bytes));
  await context.exposeBinding('__webSerialPortsClose', (_source, index: number) => ends[index]?.close());
  await context.addInitScript(installFakeSerialPorts, setups.map(({ usbVendorId, usbProductId }) => ({ usbVendorId, usbProductId })));
  return { opens, close: () => ends.forEach((end) => end?.close()) };
}
