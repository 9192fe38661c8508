// Connecting a network roaster through the bridge, as both roasting screens run it: probe the bridge (a few
// more times in the desktop application, whose bridge may still be starting), open the socket through the
// connection diagnostics, send the target and wait for the roaster's answer. The target and read plan come
// ready from the machine profile; what the screen shows goes through `ui`.
import type { BridgeClient } from './bridge-client';
import type { BridgeTargetOptions } from './bridge-messages';
import { DEFAULT_CONTROL_RANGES, type ControlRanges } from './bridge-controls';
import type { ConnectionDiagnostics } from './connection-diagnostics';
import type { Timers } from './effects';
import { readingToCelsius } from './fahrenheit';
import type { Reading } from './reading';
import { clampDisplayRor, rejectImplausibleControlValue, rejectTempSpike } from './reading-filters';

// Which roasting screen connects: they wait for the roaster and fall back to addresses differently.
export type BridgeScreen = 'dashboard' | 'live';

export const BRIDGE_FLOW_TEXTS = {
  embeddedStarting: '내장 브릿지를 준비하는 중입니다. 잠시 후 다시 연결해 주세요.',
  blockedBrowser: '이 브라우저(Safari/Firefox)는 보안 정책상 로컬 Bridge에 연결할 수 없습니다. Chrome 또는 Edge에서 사용해주세요.',
  notRunning: 'Crema Bridge가 실행 중이 아닙니다. Bridge 실행 여부와 Chrome/Edge 브라우저 사용을 확인해주세요.',
  cannotConnect: 'Crema Bridge에 연결할 수 없습니다.',
  roasterLost: '로스터 연결이 끊어졌습니다.',
  reconnecting: (attempt: number, maxAttempts: number) => `재연결 시도 중입니다... (${attempt}/${maxAttempts})`,
  reconnectFailed: '연결이 끊겼어요. 수동으로 다시 연결해주세요.',
  outdated: 'Crema Bridge 버전이 오래되었습니다. 최신 버전으로 업데이트해주세요.',
  connected: '로스터에 연결되었습니다!',
  connectFailed: '로스터 연결 중 오류가 발생했습니다.',
} as const;

export const DESKTOP_EXTRA_PROBES = 6;
export const PROBE_RETRY_MS = 500;
export const LIVE_CONNECT_LIMIT_MS = 12000;

export type NoticeKind = 'success' | 'error' | 'info' | 'warning';

export interface NetworkRoasterUi {
  notify(kind: NoticeKind, text: string): void;
  onReading(reading: Reading): void;
  // The first reading's burner, airflow and drum speed, for the control inputs.
  setControlInputs(values: { gas?: number; airflow?: number; drumSpeed?: number }): void;
  markConnected(): void;
}

export interface NetworkRoasterTarget {
  ip: string;
  port: number;
  options: BridgeTargetOptions;
  controlRanges?: ControlRanges;
  brand?: string;
  model?: string;
  // The roaster reports °F: its readings are turned into °C before the filters see them.
  temperatureUnit?: 'F';
}

export interface NetworkRoasterFlowDeps {
  client: BridgeClient;
  diagnostics: Pick<ConnectionDiagnostics, 'connectWithDiagnostics'>;
  timers: Timers;
  screen: BridgeScreen;
  isDesktopApp: boolean;
  blockedBrowser: boolean;
  ui: NetworkRoasterUi;
}

// Which step failed, for callers that show their own texts.
export type NetworkRoasterFailure =
  | 'bridge-starting'
  | 'bridge-blocked'
  | 'bridge-not-running'
  | 'bridge-connect-failed'
  | 'roaster';

export interface NetworkRoasterSession {
  // Whether the roaster answered "connected".
  ok: boolean;
  failure?: NetworkRoasterFailure;
  // The bridge's own text for a failed roaster connection, when it sent one.
  message?: string;
  // Removes the flow's listeners (the screen calls it when it is left or disconnects).
  stop(): void;
}

const sleep = (timers: Timers, ms: number) => new Promise<void>((resolve) => timers.setTimeout(resolve, ms));

// The shared reading filters in front of what a screen shows: spikes held back, rates of rise clamped, glitching
// control values replaced by the previous ones.
export function filterBridgeReading(previous: Reading | null, reading: Reading): Reading {
  const seconds = previous ? (reading.timestamp - previous.timestamp) / 1000 : 0;
  const filtered: Reading = {
    ...reading,
    bt: rejectTempSpike(previous?.bt ?? 0, reading.bt, seconds),
    et: rejectTempSpike(previous?.et ?? 0, reading.et, seconds),
    btRor: clampDisplayRor(reading.btRor),
    etRor: clampDisplayRor(reading.etRor),
  };
  for (const key of ['burner', 'airPressure', 'drumSpeed'] as const) {
    const value = rejectImplausibleControlValue(previous?.[key], reading[key]);
    if (value === null || value === undefined) delete filtered[key];
    else filtered[key] = value;
  }
  return filtered;
}

async function probeBridge(deps: NetworkRoasterFlowDeps): Promise<boolean> {
  if (await deps.client.isBridgeAvailable()) return true;
  if (!deps.isDesktopApp) return false;
  for (let i = 0; i < DESKTOP_EXTRA_PROBES; i += 1) {
    await sleep(deps.timers, PROBE_RETRY_MS);
    if (await deps.client.isBridgeAvailable()) return true;
  }
  return false;
}

function unavailable(deps: NetworkRoasterFlowDeps): { failure: NetworkRoasterFailure; text: string } {
  if (deps.isDesktopApp) return { failure: 'bridge-starting', text: BRIDGE_FLOW_TEXTS.embeddedStarting };
  return deps.blockedBrowser
    ? { failure: 'bridge-blocked', text: BRIDGE_FLOW_TEXTS.blockedBrowser }
    : { failure: 'bridge-not-running', text: BRIDGE_FLOW_TEXTS.notRunning };
}

function listen(deps: NetworkRoasterFlowDeps, target: NetworkRoasterTarget): Array<() => void> {
  const { client, ui, screen } = deps;
  let previous: Reading | null = null;
  const subscriptions = [
    client.onData((raw) => {
      const reading = target.temperatureUnit === 'F' ? readingToCelsius(raw) : raw;
      const filtered = filterBridgeReading(previous, reading);
      if (!previous) ui.setControlInputs({ gas: filtered.burner, airflow: filtered.airPressure, drumSpeed: filtered.drumSpeed });
      previous = filtered;
      ui.onReading(filtered);
    }),
    client.onDisconnect((reason) => ui.notify('error', reason || BRIDGE_FLOW_TEXTS.roasterLost)),
    client.onReconnectFailed(() =>
      ui.notify('error', screen === 'dashboard' ? BRIDGE_FLOW_TEXTS.reconnectFailed : BRIDGE_FLOW_TEXTS.roasterLost),
    ),
  ];
  if (screen === 'dashboard') {
    subscriptions.push(
      client.onReconnecting((attempt, maximum) => ui.notify('info', BRIDGE_FLOW_TEXTS.reconnecting(attempt, maximum))),
    );
  } else {
    subscriptions.push(client.onOutdatedBridge(() => ui.notify('warning', BRIDGE_FLOW_TEXTS.outdated)));
    client.setControlRanges(target.controlRanges ?? DEFAULT_CONTROL_RANGES);
  }
  return subscriptions;
}

function firstRoasterResult(deps: NetworkRoasterFlowDeps): Promise<{ ok: boolean; message?: string }> {
  return new Promise((resolve) => {
    let limit: unknown = null;
    const unsubscribe = deps.client.onRoasterConnectResult((ok, message) => {
      unsubscribe();
      if (limit !== null) deps.timers.clearTimeout(limit);
      resolve({ ok, message });
    });
    // The live screen gives up; the dashboard waits as long as it takes.
    if (deps.screen === 'live') {
      limit = deps.timers.setTimeout(() => {
        unsubscribe();
        resolve({ ok: false });
      }, LIVE_CONNECT_LIMIT_MS);
    }
  });
}

export async function connectNetworkRoaster(
  deps: NetworkRoasterFlowDeps,
  target: NetworkRoasterTarget,
): Promise<NetworkRoasterSession> {
  const idle = (failure: NetworkRoasterFailure): NetworkRoasterSession => ({ ok: false, failure, stop: () => undefined });
  if (!(await probeBridge(deps))) {
    const { failure, text } = unavailable(deps);
    deps.ui.notify('error', text);
    return idle(failure);
  }
  const outcome = await deps.diagnostics.connectWithDiagnostics(
    { path: 'bridge', brand: target.brand, model: target.model },
    () => deps.client.connect(),
  );
  if (!outcome.ok) {
    deps.ui.notify('error', deps.blockedBrowser ? BRIDGE_FLOW_TEXTS.blockedBrowser : BRIDGE_FLOW_TEXTS.cannotConnect);
    return idle(deps.blockedBrowser ? 'bridge-blocked' : 'bridge-connect-failed');
  }
  const subscriptions = listen(deps, target);
  const stop = () => subscriptions.splice(0).forEach((unsubscribe) => unsubscribe());
  const result = firstRoasterResult(deps);
  deps.client.connectToRoaster(target.ip, target.port, target.options);
  const { ok, message } = await result;
  if (ok) {
    deps.ui.markConnected();
    deps.ui.notify('success', BRIDGE_FLOW_TEXTS.connected);
    return { ok, stop };
  }
  deps.ui.notify('error', message || BRIDGE_FLOW_TEXTS.connectFailed);
  return { ok, failure: 'roaster', ...(message ? { message } : {}), stop };
}
