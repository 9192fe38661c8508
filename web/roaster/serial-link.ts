// One request/response exchange on the open serial link, on either transport: the desktop host's
// `serial_transfer` command or the browser's Web Serial streams. Returns the bytes that arrived (judging them
// is the framing's job), or null when the exchange could not be made at all.
import type { DesktopInvoke, Timers } from './effects';
import type { WebSerialPort } from './serial-ports';

// Every reply fits: the longest is a float read in ASCII, 19 characters.
export const RECEIVE_BUFFER_SIZE = 32;

export interface Exchange {
  request: number[];
  expectedLen: number;
  timeoutMs: number;
}

export async function desktopExchange(host: DesktopInvoke, exchange: Exchange): Promise<number[] | null> {
  try {
    const reply = await host.invoke('serial_transfer', { ...exchange });
    return Array.isArray(reply) ? reply.slice(0, RECEIVE_BUFFER_SIZE).map((b) => Number(b) & 0xff) : null;
  } catch {
    return null;
  }
}

const pause = (timers: Timers, ms: number) => new Promise<void>((resolve) => timers.setTimeout(resolve, ms));

async function readUntil(
  reader: ReadableStreamDefaultReader<Uint8Array>,
  expectedLen: number,
  timeoutMs: number,
  timers: Timers,
): Promise<number[]> {
  const received: number[] = [];
  let expired = false;
  // Cancelling the reader is the only way to end a pending read; the stream then reports done.
  const timer = timers.setTimeout(() => {
    expired = true;
    reader.cancel().catch(() => undefined);
  }, timeoutMs);
  try {
    while (received.length < expectedLen && !expired) {
      const { value, done } = await reader.read();
      if (done || !value) break;
      for (const byte of value) if (received.length < RECEIVE_BUFFER_SIZE) received.push(byte);
    }
  } catch {
    // A read error ends the exchange with what arrived.
  } finally {
    timers.clearTimeout(timer);
  }
  return received;
}

// Locked streams mean another exchange is on the line; this one then yields nothing rather than interleave.
export async function browserExchange(port: WebSerialPort, exchange: Exchange, timers: Timers): Promise<number[] | null> {
  const { readable, writable } = port;
  if (!readable || !writable || readable.locked || writable.locked) return null;
  const writer = writable.getWriter();
  const reader = readable.getReader();
  try {
    await pause(timers, 5);
    await writer.write(Uint8Array.from(exchange.request));
    return await readUntil(reader, exchange.expectedLen, exchange.timeoutMs, timers);
  } catch {
    return null;
  } finally {
    writer.releaseLock();
    reader.releaseLock();
  }
}
