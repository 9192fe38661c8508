// The page session's one bridge client, over the browser's WebSocket and the real clock.
import { createBridgeClient, type BridgeClient, type BridgeSocket } from './bridge-client';
import { realTimers, systemClock } from './effects';
import { pageLocale } from './page-locale';

let shared: BridgeClient | null = null;

export function getBridgeClient(): BridgeClient {
  shared ??= createBridgeClient({
    createSocket: (address) => new WebSocket(address) as unknown as BridgeSocket,
    clock: systemClock,
    timers: realTimers,
    log: (message, detail) => console.warn(message, detail),
    locale: pageLocale,
  });
  return shared;
}

// Asked without creating the client: a page that never used it has no bridge connection.
export function pageBridgeConnected(): boolean {
  return shared?.isConnected() ?? false;
}
