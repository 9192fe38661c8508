// The page session's defaults for the source links: the one diagnostics record of connection attempts, the one
// browser port list, and the real serial manager, bridge client and Phidget client behind the links' deps.
import { desktopHost } from '../../frame/desktop-host';
import { guardedLocalStorage } from '../../frame/storage';
import { isLocalBridgeBlockedBrowser } from '../bridge-errors';
import { createConnectionDiagnostics, type ConnectionDiagnostics, type DiagnosticRow } from '../connection-diagnostics';
import { realTimers, systemClock } from '../effects';
import { getBridgeClient } from '../page-bridge';
import { pageLocale } from '../page-locale';
import { getSimpleSerial } from '../page-serial';
import { createSerialPorts, type SerialPorts, type WebSerial } from '../serial-ports';
import type { BridgeLinkDeps } from './bridge';
import type { PhidgetLinkDeps } from './phidget';
import type { SerialLinkDeps } from './serial';

export type PageLinkDeps = SerialLinkDeps & BridgeLinkDeps & PhidgetLinkDeps & { timers: typeof realTimers };

let pageDiagnostics: ConnectionDiagnostics | null = null;
let pagePorts: SerialPorts | null = null;

async function sendToCloud(row: DiagnosticRow): Promise<void> {
  const { createClient } = await import('../../frame/cloud');
  await createClient().from('diagnostic_events').insert(row);
}

const webSerial = (): WebSerial | null =>
  (typeof navigator === 'undefined' ? undefined : (navigator as Navigator & { serial?: WebSerial }).serial) ?? null;

// The page session's one diagnostics record of connection attempts; the screens read its attempt count and hand
// its noteDataReceived to the roast session.
export function getConnectDiagnostics(): ConnectionDiagnostics {
  pageDiagnostics ??= createConnectionDiagnostics({
    clock: systemClock,
    timers: realTimers,
    sessionStore: typeof window === 'undefined' ? null : window.sessionStorage,
    environment: () => ({
      userAgent: typeof navigator === 'undefined' ? '' : navigator.userAgent,
      webdriver: typeof navigator !== 'undefined' && navigator.webdriver === true,
      renderer: null,
      webSerial: webSerial() !== null,
      isDesktopApp: desktopHost() !== null,
    }),
    sink: sendToCloud,
  });
  return pageDiagnostics;
}

export function pageLinkDeps(): PageLinkDeps {
  return {
    locale: pageLocale,
    isDesktopApp: () => desktopHost() !== null,
    userAgent: () => (typeof navigator === 'undefined' ? '' : navigator.userAgent),
    blockedBrowser: () =>
      typeof location !== 'undefined' &&
      isLocalBridgeBlockedBrowser({ protocol: location.protocol, userAgent: navigator.userAgent }),
    serial: getSimpleSerial,
    serialPorts: () =>
      (pagePorts ??= createSerialPorts({
        webSerial,
        userAgent: () => navigator.userAgent,
        localStore: guardedLocalStorage,
        locale: pageLocale,
      })),
    bridge: getBridgeClient,
    phidget: async () => (await import('../phidget/page-phidget')).getPhidgetClient(),
    diagnostics: getConnectDiagnostics(),
    timers: realTimers,
    clock: systemClock,
  };
}
