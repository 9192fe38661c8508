// The machine dialog's serial side in a real page: the page session's SimpleSerial, the browser's port
// chooser and one connection-diagnostics recorder writing to `diagnostic_events`.
import { createClient } from '../../frame/cloud';
import { isDesktopHost } from '../../frame/desktop-host';
import { guardedLocalStorage, readSession, removeSession, writeSession } from '../../frame/storage';
import { createConnectionDiagnostics, type ConnectionDiagnostics } from '../../roaster/connection-diagnostics';
import { realTimers, systemClock } from '../../roaster/effects';
import { getSimpleSerial } from '../../roaster/page-serial';
import { createSerialPorts, type SerialPorts, type WebSerial, type WebSerialPort } from '../../roaster/serial-ports';
import { saveLastSerialSetup } from '../active-machine';
import type { BrowserPortDeps } from '../port-setup';

const webSerial = (): WebSerial | null => (navigator as Navigator & { serial?: WebSerial }).serial ?? null;

let ports: SerialPorts | null = null;
let diagnostics: ConnectionDiagnostics | null = null;

function pageDiagnostics(): ConnectionDiagnostics {
  diagnostics ??= createConnectionDiagnostics({
    clock: systemClock,
    timers: realTimers,
    sessionStore: { getItem: readSession, setItem: writeSession, removeItem: removeSession },
    environment: () => ({
      userAgent: navigator.userAgent,
      webdriver: navigator.webdriver === true,
      renderer: null,
      webSerial: webSerial() !== null,
      isDesktopApp: isDesktopHost(),
    }),
    sink: async (row) => {
      await createClient().from('diagnostic_events').insert(row);
    },
  });
  return diagnostics;
}

function pagePorts(): SerialPorts {
  ports ??= createSerialPorts({ webSerial, userAgent: () => navigator.userAgent, localStore: guardedLocalStorage });
  return ports;
}

export function browserPortDeps(): BrowserPortDeps<WebSerialPort> {
  const serial = getSimpleSerial();
  const chooser = pagePorts();
  return {
    isWebSerialSupported: () => chooser.isWebSerialSupported(),
    requestPort: () => chooser.requestPort(),
    detectPorts: () => chooser.detectPorts(),
    connect: (config, auto, port) => serial.connect(config, auto, port),
    validateConnection: (slaveId, functionCode, address) => serial.validateConnection(slaveId, functionCode, address),
    connectWithDiagnostics: (context, connect) => pageDiagnostics().connectWithDiagnostics(context, connect),
    saveSetup: (config) => saveLastSerialSetup(config),
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}

export const desktopSerial = () => getSimpleSerial();
