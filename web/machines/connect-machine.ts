// The one connect step both roasting screens use: a saved machine becomes a running source whose readings reach
// the roast session. Which source follows from the machine (data-source.ts); the bridge flow, the serial
// manager and the Phidget client do the talking. One attempt at a time; a new source replaces the old handler.
import { desktopHost } from '../frame/desktop-host';
import { guardedLocalStorage } from '../frame/storage';
import { getBridgeClient, type BridgeClient } from '../roaster/bridge-client';
import { connectNetworkRoaster, type NetworkRoasterFailure, type NetworkRoasterTarget } from '../roaster/bridge-connect-flow';
import { isLocalBridgeBlockedBrowser } from '../roaster/bridge-errors';
import {
  createConnectionDiagnostics,
  type ConnectionDiagnostics,
  type ConnectPath,
  type DiagnosticRow,
} from '../roaster/connection-diagnostics';
import { realTimers, systemClock, type Clock, type Timers } from '../roaster/effects';
import type { HistoryEntry, LatestValues, PollConfig } from '../roaster/modbus-poller';
import { getSimpleSerial } from '../roaster/page-serial';
import type { Reading } from '../roaster/reading';
import {
  createSerialPorts,
  errorNameOf,
  getConnectionErrorMessage,
  unsupportedBrowserMessage,
  type SerialPorts,
  type WebSerial,
  type WebSerialPort,
} from '../roaster/serial-ports';
import type { RoastSession, SourceHandle } from '../roasting/session/roast-session';
import { SimulationSource, type SimulatedMachine } from '../roasting/session/simulation';
import type { BridgeScreen } from './bridge-target';
import { dataSourceForMachine } from './data-source';
import type { PhidgetSettings, StoredMachine } from './machine-record';
import { pollConfigFromMachine } from './poll-config';
import { sortPortsByRelevance } from '../roaster/usb-adapters';

export type MachineSourceKind = 'simulation' | 'phidget' | 'bridge' | 'serial';
export type LinkState = 'connected' | 'reconnecting' | 'disconnected';

export interface MachineLink {
  kind: MachineSourceKind;
  label: string; // serial: "<port>@<baud> baud"; bridge: address:port; phidget: server:port
  state(): LinkState;
  // `message` is the source's own text when it gave one (the bridge's reason); otherwise the screen's default.
  onState(listener: (state: LinkState, message?: string) => void): () => void;
  sendControl(control: 'gas' | 'airflow' | 'drumSpeed', value: number): Promise<{ ok: boolean; message?: string }>;
  reconnect(): Promise<ConnectResult>; // "connection.manualReconnect"
  disconnect(): Promise<void>;
  // Warnings while connected that change no state ("toast.bridgeOutdated").
  onNotice?(listener: (notice: { key: string; kind: 'warning' | 'info' }) => void): () => void;
}

export type ConnectResult =
  | { ok: true; link: MachineLink; notice?: { key: string; kind: 'success' | 'info' } }
  | { ok: false; notice: { key: string; kind: 'error' | 'warning'; detail?: string } };

// The narrow parts of the page's sources this step uses.
export interface SerialManager {
  isConnected(): boolean;
  connect(config: PollConfig, auto?: boolean, port?: WebSerialPort): Promise<boolean>;
  autoConnect(): Promise<boolean>;
  disconnect(): Promise<void>;
  onData(listener: (reading: Reading) => void): () => void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): { connected: boolean; reconnectPending: boolean };
  getConfig(): PollConfig | null;
  readonly history: readonly HistoryEntry[];
  getLatest(): LatestValues;
}

export interface PhidgetSource {
  connect(settings: PhidgetSettings): Promise<boolean>;
  disconnect(): Promise<void>;
  isConnected(): boolean;
  onData(listener: (reading: Reading) => void): () => void;
  onDisconnect?(listener: () => void): () => void;
}

export interface SimulationRunner {
  start(): void;
  stop(): void;
}

export interface ConnectMachineDeps {
  isDesktopApp: () => boolean;
  blockedBrowser: () => boolean;
  userAgent: () => string;
  serial: () => SerialManager;
  serialPorts: () => Pick<SerialPorts, 'detectPorts' | 'getRecommendedBaudRate' | 'saveLastPortSettings'>;
  bridge: () => BridgeClient;
  // Loaded on demand, so the Phidget library is fetched only for a Phidget machine.
  phidget: () => Promise<PhidgetSource>;
  simulation: (session: RoastSession, row: StoredMachine) => SimulationRunner;
  diagnostics: Pick<ConnectionDiagnostics, 'connectWithDiagnostics'>;
  timers: Timers;
  clock: Clock;
  // The serial link stayed silent after connecting (the live screen's no-data help).
  onSilence?: () => void;
  // A granted browser port the user picked: opened instead of the automatic pick or the dialog.
  preferredPort?: WebSerialPort;
}

export type ConnectTarget = { session: RoastSession; screen: BridgeScreen };
type Notice = Extract<ConnectResult, { ok: false }>['notice'];

const failed = (key: string, kind: Notice['kind'] = 'error', detail?: string): ConnectResult => ({
  ok: false,
  notice: { key, kind, ...(detail ? { detail } : {}) },
});

// ---- page defaults ----

let pageDiagnostics: ConnectionDiagnostics | null = null;

async function sendToCloud(row: DiagnosticRow): Promise<void> {
  const { createClient } = await import('../frame/cloud');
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

let pagePorts: SerialPorts | null = null;

// A simulated machine reports the controls and extra channels the profile has.
export function simulatedMachineOf(row: StoredMachine): SimulatedMachine {
  return {
    controls: { gas: row.gas_enabled === true, airflow: row.air_enabled === true, drum: row.drum_enabled === true },
    extraChannels: (row.extra_channels ?? [])
      .filter((c) => c.enabled !== false)
      .map((c) => ({ key: c.key, label: c.label, unit: c.unit })),
  };
}

function pageDeps(): ConnectMachineDeps {
  return {
    isDesktopApp: () => desktopHost() !== null,
    userAgent: () => (typeof navigator === 'undefined' ? '' : navigator.userAgent),
    blockedBrowser: () =>
      typeof location !== 'undefined' &&
      isLocalBridgeBlockedBrowser({ protocol: location.protocol, userAgent: navigator.userAgent }),
    serial: getSimpleSerial,
    serialPorts: () =>
      (pagePorts ??= createSerialPorts({ webSerial, userAgent: () => navigator.userAgent, localStore: guardedLocalStorage })),
    bridge: getBridgeClient,
    phidget: async () => (await import('../roaster/phidget/phidget-client')).getPhidgetClient(),
    simulation: (session, row) =>
      new SimulationSource(session, { timers: realTimers, clock: systemClock, random: Math.random }, {
        machine: simulatedMachineOf(row),
      }),
    diagnostics: getConnectDiagnostics(),
    timers: realTimers,
    clock: systemClock,
  };
}

// ---- link bookkeeping ----

class StateCell {
  private current: LinkState = 'connected';
  private readonly listeners = new Set<(state: LinkState, message?: string) => void>();

  get = () => this.current;

  on = (listener: (state: LinkState, message?: string) => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(next: LinkState, message?: string): void {
    if (next === this.current && message === undefined) return;
    this.current = next;
    for (const listener of [...this.listeners]) {
      try {
        listener(next, message);
      } catch {
        // One screen's listener must not stop the others.
      }
    }
  }
}

// What the latest attempt attached; the next attempt releases it.
let attached: Attachment | null = null;
let inFlight: Promise<ConnectResult> | null = null;

class Attachment {
  readonly stops: Array<() => void> = [];
  released = false;

  constructor(readonly handle: SourceHandle) {
    attached = this;
  }

  release(): void {
    if (this.released) return;
    this.released = true;
    this.stops.splice(0).forEach((stop) => stop());
    this.handle.detach();
    if (attached === this) attached = null;
  }
}

function releasePrevious(): void {
  attached?.release();
}

interface LinkParts {
  kind: MachineSourceKind;
  label: string;
  attachment: Attachment;
  state: StateCell;
  stopSource: () => Promise<void>;
  sendControl?: MachineLink['sendControl'];
  onNotice?: MachineLink['onNotice'];
  again: () => Promise<ConnectResult>;
}

function makeLink(parts: LinkParts): MachineLink {
  const { attachment } = parts;
  const link: MachineLink = {
    kind: parts.kind,
    label: parts.label,
    state: parts.state.get,
    onState: parts.state.on,
    sendControl: parts.sendControl ?? (async () => ({ ok: false, message: 'unsupported' })),
    ...(parts.onNotice ? { onNotice: parts.onNotice } : {}),
    reconnect: async () => {
      await link.disconnect();
      return parts.again();
    },
    disconnect: async () => {
      // A link replaced by a newer one no longer owns the shared source.
      const owner = !attachment.released;
      attachment.release();
      if (owner) await parts.stopSource();
      parts.state.set('disconnected');
    },
  };
  return link;
}

// ---- the steps ----

function startSimulation(row: StoredMachine, target: ConnectTarget, deps: ConnectMachineDeps): ConnectResult {
  const runner = deps.simulation(target.session, row);
  runner.start();
  // The runner holds its own session handle; releasing it means stopping the runner.
  const attachment = new Attachment({ push: () => undefined, detach: () => runner.stop() });
  const link = makeLink({
    kind: 'simulation',
    label: 'simulation',
    attachment,
    state: new StateCell(),
    // Releasing the attachment already stopped it.
    stopSource: async () => undefined,
    sendControl: async (control, value) => {
      const key = control === 'drumSpeed' ? 'drum' : control;
      target.session.setControlSetpoints({ [key]: value });
      return { ok: true };
    },
    again: () => connectMachine(row, target, deps),
  });
  return { ok: true, link };
}

async function connectPhidget(
  row: StoredMachine,
  settings: PhidgetSettings,
  target: ConnectTarget,
  deps: ConnectMachineDeps,
): Promise<ConnectResult> {
  const client = await deps.phidget();
  const connect = () => client.connect(settings);
  const outcome = await deps.diagnostics.connectWithDiagnostics(contextOf(row, 'phidget'), connect);
  if (!outcome.ok) return failed('toast.phidgetConnectFailed');
  const attachment = new Attachment(target.session.attach('phidget'));
  const state = new StateCell();
  attachment.stops.push(client.onData((reading) => attachment.handle.push(reading)));
  if (client.onDisconnect) attachment.stops.push(client.onDisconnect(() => state.set('disconnected')));
  const link = makeLink({
    kind: 'phidget',
    label: `${settings.serverAddress}:${settings.serverPort}`,
    attachment,
    state,
    stopSource: () => client.disconnect(),
    again: () => connectMachine(row, target, deps),
  });
  return { ok: true, link, notice: { key: 'toast.phidgetConnected', kind: 'success' } };
}

const BRIDGE_FAILURE_NOTICES: Record<NetworkRoasterFailure, { key: string; kind: Notice['kind'] }> = {
  'bridge-starting': { key: 'toast.bridgeStarting', kind: 'warning' },
  'bridge-blocked': { key: 'toast.bridgeBrowserBlocked', kind: 'error' },
  'bridge-not-running': { key: 'toast.bridgeNotRunning', kind: 'error' },
  'bridge-connect-failed': { key: 'toast.bridgeConnectFailed', kind: 'error' },
  roaster: { key: 'toast.giesenConnectError', kind: 'error' },
};

function watchBridge(client: BridgeClient, state: StateCell, attachment: Attachment): void {
  attachment.stops.push(
    client.onData(() => {
      if (state.get() !== 'connected') state.set('connected');
    }),
    client.onDisconnect((reason) => state.set('disconnected', reason || undefined)),
    client.onReconnecting(() => state.set('reconnecting')),
    client.onReconnectFailed(() => state.set('disconnected')),
    client.onRoasterConnectResult((ok, message) => (ok ? state.set('connected') : state.set('disconnected', message))),
  );
}

async function connectBridge(
  row: StoredMachine,
  bridgeTarget: NetworkRoasterTarget,
  target: ConnectTarget,
  deps: ConnectMachineDeps,
): Promise<ConnectResult> {
  const client = deps.bridge();
  let attachment: Attachment | null = null;
  const session = await connectNetworkRoaster(
    {
      client,
      diagnostics: deps.diagnostics,
      timers: deps.timers,
      screen: target.screen,
      isDesktopApp: deps.isDesktopApp(),
      blockedBrowser: deps.blockedBrowser(),
      ui: {
        // Notices travel in the result and the link's states instead.
        notify: () => undefined,
        onReading: (reading) => attachment?.handle.push(reading),
        setControlInputs: () => undefined,
        markConnected: () => undefined,
      },
    },
    bridgeTarget,
  );
  if (!session.ok) {
    session.stop();
    if (session.failure === 'roaster') client.disconnectFromRoaster();
    const notice = BRIDGE_FAILURE_NOTICES[session.failure ?? 'roaster'];
    return failed(notice.key, notice.kind, session.message);
  }
  attachment = new Attachment(target.session.attach('bridge'));
  attachment.stops.push(() => session.stop());
  const state = new StateCell();
  watchBridge(client, state, attachment);
  const notices = new Set<(notice: { key: string; kind: 'warning' | 'info' }) => void>();
  const outdated = { key: 'toast.bridgeOutdated', kind: 'warning' } as const;
  attachment.stops.push(client.onOutdatedBridge(() => notices.forEach((listener) => listener(outdated))));
  const link = makeLink({
    kind: 'bridge',
    label: `${bridgeTarget.ip}:${bridgeTarget.port}`,
    attachment,
    state,
    stopSource: async () => {
      client.disconnectFromRoaster();
      client.disconnect();
    },
    sendControl: async (control, value) => {
      const result = await client.sendControlValueAwaited(control, value);
      if (result.status === 'applied') return { ok: true };
      if (result.status === 'failed') return { ok: false, message: result.message };
      return { ok: result.status === 'unverified', message: result.status };
    },
    onNotice: (listener) => {
      notices.add(listener);
      return () => notices.delete(listener);
    },
    again: () => connectMachine(row, target, deps),
  });
  return { ok: true, link, notice: { key: 'toast.giesenConnected', kind: 'success' } };
}

function serialState(serial: SerialManager): LinkState {
  const snapshot = serial.getSnapshot();
  if (snapshot.connected) return 'connected';
  return snapshot.reconnectPending ? 'reconnecting' : 'disconnected';
}

function serialLink(
  row: StoredMachine | null,
  target: ConnectTarget,
  deps: ConnectMachineDeps,
  adopted: boolean,
): MachineLink {
  const serial = deps.serial();
  const attachment = new Attachment(target.session.attach('serial'));
  if (adopted) target.session.seedFromSerial(serial.history, latestReading(serial.getLatest(), deps.clock));
  const state = new StateCell();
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
    again: () => connectMachine(row, target, deps),
  });
}

function latestReading(latest: LatestValues, clock: Clock): Reading | null {
  if (!(latest.bt > 0) && !(latest.et > 0)) return null;
  return { bt: latest.bt, et: latest.et, btRor: latest.btRor, etRor: latest.etRor, timestamp: clock.now() };
}

function contextOf(row: StoredMachine | null, path: ConnectPath) {
  return {
    path,
    ...(row?.catalog_brand ? { brand: row.catalog_brand } : {}),
    ...(row?.catalog_model ? { model: row.catalog_model } : {}),
  };
}

// The desktop application always connects to the stored port; a browser to a port it was already granted, else
// it asks for one.
async function connectSerial(
  row: StoredMachine | null,
  config: PollConfig,
  target: ConnectTarget,
  deps: ConnectMachineDeps,
): Promise<ConnectResult> {
  const serial = deps.serial();
  const desktop = deps.isDesktopApp();
  const preferred = desktop ? undefined : deps.preferredPort;
  if (serial.isConnected() && !preferred) return { ok: true, link: serialLink(row, target, deps, true) };
  const granted = desktop || preferred ? [] : await deps.serialPorts().detectPorts();
  let thrown: { error: unknown } | null = null;
  const connect = () =>
    serial.connect(config, desktop || !!preferred || granted.length > 0, preferred).catch((error: unknown) => {
      thrown = { error };
      throw error;
    });
  const path = desktop ? 'desktop_app' : 'web_serial';
  const outcome = await deps.diagnostics.connectWithDiagnostics(contextOf(row, path), connect, deps.onSilence);
  if (outcome.ok) return { ok: true, link: serialLink(row, target, deps, false) };
  if (thrown) return failed('toast.connectError', 'error', errorDetail((thrown as { error: unknown }).error));
  if (desktop) return failed('toast.serialConnectFailed');
  if (outcome.reason === 'unsupported_browser') {
    return failed('toast.connectError', 'error', unsupportedBrowserMessage(deps.userAgent()));
  }
  const nowGranted = await deps.serialPorts().detectPorts();
  return nowGranted.length === 0 ? failed('connectTrouble.no_port', 'warning') : failed('toast.connectError');
}

// Without a profile: the most relevant granted port at its recommended baud rate, remembered for next time.
async function connectWithoutProfile(target: ConnectTarget, deps: ConnectMachineDeps): Promise<ConnectResult> {
  const serial = deps.serial();
  if (serial.isConnected() && !deps.preferredPort) return { ok: true, link: serialLink(null, target, deps, true) };
  if (deps.isDesktopApp()) {
    // The link this page session last had, if any.
    const context = contextOf(null, 'desktop_app');
    const outcome = await deps.diagnostics.connectWithDiagnostics(context, () => serial.autoConnect(), deps.onSilence);
    if (!outcome.ok) return failed('toast.serialConnectFailed');
    return { ok: true, link: serialLink(null, target, deps, false) };
  }
  const ports = deps.serialPorts();
  const detected = sortPortsByRelevance(await ports.detectPorts());
  const best = detected.find((p) => p.port === deps.preferredPort) ?? detected[0];
  const defaults = { bt_enabled: true, et_enabled: true } as const;
  if (!best) return connectSerial(null, pollConfigFromMachine(defaults), target, deps);
  const baudRate = ports.getRecommendedBaudRate(best);
  const result = await connectSerial(null, pollConfigFromMachine({ ...defaults, baud_rate: baudRate }), target, deps);
  if (result.ok) {
    const { usbVendorId: vendorId, usbProductId: productId } = best.info;
    ports.saveLastPortSettings({ vendorId, productId, baudRate, timestamp: deps.clock.now() });
  }
  return result;
}

// "연결 오류: …" says nothing by itself; the error's name goes with it.
function errorDetail(error: unknown): string {
  const text = getConnectionErrorMessage(error);
  return text.startsWith('연결 오류:') ? `${text} [${errorNameOf(error)}]` : text;
}

async function runSteps(
  row: StoredMachine | null,
  target: ConnectTarget,
  deps: ConnectMachineDeps,
): Promise<ConnectResult> {
  releasePrevious();
  const source = dataSourceForMachine(row, target.screen);
  try {
    switch (source.kind) {
      case 'simulation':
        return startSimulation(row!, target, deps);
      case 'phidget':
        return await connectPhidget(row!, source.settings, target, deps);
      case 'bridge':
        return await connectBridge(row!, source.target, target, deps);
      case 'serial':
        return await connectSerial(row, source.config, target, deps);
      case 'manual':
        return await connectWithoutProfile(target, deps);
    }
  } catch (error) {
    return failed('toast.connectError', 'error', errorDetail(error));
  }
}

export function connectMachine(
  row: StoredMachine | null,
  target: { session: RoastSession; screen: BridgeScreen },
  deps?: Partial<ConnectMachineDeps>,
): Promise<ConnectResult> {
  // A second press while connecting joins the running attempt.
  if (inFlight) return inFlight;
  const full: ConnectMachineDeps = { ...pageDeps(), ...deps };
  inFlight = runSteps(row, target, full).finally(() => {
    inFlight = null;
  });
  return inFlight;
}
