// A serial roaster as a machine link: the page's one serial manager connected with the machine's poll plan (or,
// without a profile, the most relevant granted port), its readings into the session, its loss and reconnects as
// the link's state. An already connected manager is adopted with its history.
import type { Locale } from '../../frame/locale';
import type { ConnectionDiagnostics } from '../connection-diagnostics';
import type { Clock } from '../effects';
import type { LatestValues, PollConfig, PollHistoryEntry } from '../modbus-poller';
import type { Reading } from '../reading';
import { unsupportedBrowserMessage, type SerialPorts, type WebSerialPort } from '../serial-ports';
import { sortPortsByRelevance } from '../usb-adapters';
import {
  Attachment,
  diagnosticContext,
  errorDetail,
  failed,
  LinkStateCell,
  makeLink,
  type ConnectResult,
  type LinkState,
  type LinkTarget,
  type MachineLink,
} from './machine-link';

// The narrow parts of the page's serial manager this link uses.
export interface SerialManager {
  isConnected(): boolean;
  connect(config: PollConfig, auto?: boolean, port?: WebSerialPort): Promise<boolean>;
  autoConnect(): Promise<boolean>;
  disconnect(): Promise<void>;
  onData(listener: (reading: Reading) => void): () => void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): { connected: boolean; reconnectPending: boolean };
  getConfig(): PollConfig | null;
  readonly history: readonly PollHistoryEntry[];
  getLatest(): LatestValues;
}

export interface SerialLinkDeps {
  isDesktopApp: () => boolean;
  userAgent: () => string;
  serial: () => SerialManager;
  serialPorts: () => Pick<SerialPorts, 'detectPorts' | 'getRecommendedBaudRate' | 'saveLastPortSettings'>;
  diagnostics: Pick<ConnectionDiagnostics, 'connectWithDiagnostics'>;
  clock: Clock;
  // The serial link stayed silent after connecting (the live screen's no-data help).
  onSilence?: () => void;
  // A granted browser port the user picked: opened instead of the automatic pick or the dialog.
  preferredPort?: WebSerialPort;
  // The page's language for the connection error texts (Korean when not given).
  locale?: () => Locale;
}

function serialState(serial: SerialManager): LinkState {
  const snapshot = serial.getSnapshot();
  if (snapshot.connected) return 'connected';
  return snapshot.reconnectPending ? 'reconnecting' : 'disconnected';
}

function latestReading(latest: LatestValues, clock: Clock): Reading | null {
  if (!(latest.bt > 0) && !(latest.et > 0)) return null;
  return { bt: latest.bt, et: latest.et, btRor: latest.btRor, etRor: latest.etRor, timestamp: clock.now() };
}

function serialLink(target: LinkTarget, deps: SerialLinkDeps, adopted: boolean): MachineLink {
  const serial = deps.serial();
  const attachment = new Attachment(target.session.attach('serial'), target.slot);
  if (adopted) target.session.seedFromSerial(serial.history, latestReading(serial.getLatest(), deps.clock));
  const state = new LinkStateCell();
  attachment.stops.push(
    serial.onData((reading) => attachment.handle.push(reading)),
    serial.subscribe(() => {
      const next = serialState(serial);
      if (next !== state.get()) state.set(next);
    }),
  );
  const config = serial.getConfig();
  return makeLink({
    kind: 'serial',
    label: `${config?.portName ?? ''}@${config?.baudRate ?? ''} baud`,
    attachment,
    state,
    stopSource: () => serial.disconnect(),
    again: target.again,
  });
}

// The desktop application always connects to the stored port; a browser to a port it was already granted, else
// it asks for one.
export async function connectSerial(config: PollConfig, target: LinkTarget, deps: SerialLinkDeps): Promise<ConnectResult> {
  const serial = deps.serial();
  const desktop = deps.isDesktopApp();
  const preferred = desktop ? undefined : deps.preferredPort;
  if (serial.isConnected() && !preferred) return { ok: true, link: serialLink(target, deps, true) };
  const granted = desktop || preferred ? [] : await deps.serialPorts().detectPorts();
  let thrown: { error: unknown } | null = null;
  const connect = () =>
    serial.connect(config, desktop || !!preferred || granted.length > 0, preferred).catch((error: unknown) => {
      thrown = { error };
      throw error;
    });
  const path = desktop ? 'desktop_app' : 'web_serial';
  const outcome = await deps.diagnostics.connectWithDiagnostics(diagnosticContext(target, path), connect, deps.onSilence);
  if (outcome.ok) return { ok: true, link: serialLink(target, deps, false) };
  if (thrown) return failed('toast.connectError', 'error', errorDetail((thrown as { error: unknown }).error, deps.locale?.()));
  if (desktop) return failed('toast.serialConnectFailed');
  if (outcome.reason === 'unsupported_browser') {
    return failed('toast.connectError', 'error', unsupportedBrowserMessage(deps.userAgent(), deps.locale?.()));
  }
  const nowGranted = await deps.serialPorts().detectPorts();
  return nowGranted.length === 0 ? failed('connectTrouble.no_port', 'warning') : failed('toast.connectError');
}

// Without a profile: the most relevant granted port at its recommended baud rate, remembered for next time.
// `configFor` makes the plain BT/ET poll plan at a baud rate (the machine's default when none is given).
export async function connectSerialWithoutProfile(
  configFor: (baudRate?: number) => PollConfig,
  target: LinkTarget,
  deps: SerialLinkDeps,
): Promise<ConnectResult> {
  const serial = deps.serial();
  if (serial.isConnected() && !deps.preferredPort) return { ok: true, link: serialLink(target, deps, true) };
  if (deps.isDesktopApp()) {
    // The link this page session last had, if any.
    const context = diagnosticContext(target, 'desktop_app');
    const outcome = await deps.diagnostics.connectWithDiagnostics(context, () => serial.autoConnect(), deps.onSilence);
    if (!outcome.ok) return failed('toast.serialConnectFailed');
    return { ok: true, link: serialLink(target, deps, false) };
  }
  const ports = deps.serialPorts();
  const detected = sortPortsByRelevance(await ports.detectPorts());
  const best = detected.find((p) => p.port === deps.preferredPort) ?? detected[0];
  if (!best) return connectSerial(configFor(), target, deps);
  const baudRate = ports.getRecommendedBaudRate(best);
  const result = await connectSerial(configFor(baudRate), target, deps);
  if (result.ok) {
    const { usbVendorId: vendorId, usbProductId: productId } = best.info;
    ports.saveLastPortSettings({ vendorId, productId, baudRate, timestamp: deps.clock.now() });
  }
  return result;
}
