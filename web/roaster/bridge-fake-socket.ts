// Test support only: a stand-in for the bridge's WebSocket that the test opens, feeds and closes by hand, with
// close events arriving a moment later as a browser's do.
import type { BridgeSocket } from './bridge-client';

export class FakeBridgeSocket implements BridgeSocket {
  readyState = 0;
  sent: Array<Record<string, unknown>> = [];
  onopen: ((event: unknown) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;

  constructor(readonly url: string) {}

  send(data: string): void {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(JSON.parse(data));
  }

  close(): void {
    if (this.readyState >= 2) return;
    this.readyState = 3;
    void Promise.resolve().then(() => this.onclose?.({}));
  }

  // What the bridge side does.
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  fail(): void {
    this.onerror?.({});
    this.close();
  }

  receive(message: unknown): void {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }

  types(): unknown[] {
    return this.sent.map((m) => m.type);
  }
}

export function fakeSocketFactory() {
  const sockets: FakeBridgeSocket[] = [];
  return {
    sockets,
    createSocket: (url: string) => {
      const socket = new FakeBridgeSocket(url);
      sockets.push(socket);
      return socket;
    },
    last: () => sockets[sockets.length - 1],
  };
}
