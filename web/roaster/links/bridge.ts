// A network roaster behind crema-bridge as a machine link: the bridge connect flow, readings into the session,
// the bridge's and the roaster's losses and returns as the link's state, control values with their answer.
import type { BridgeClient } from '../bridge-client';
import { connectNetworkRoaster, type BridgeScreen, type NetworkRoasterFailure, type NetworkRoasterTarget } from '../bridge-connect-flow';
import type { ConnectionDiagnostics } from '../connection-diagnostics';
import type { Timers } from '../effects';
import { createEmitter } from '../emitter';
import {
  Attachment,
  failed,
  LinkStateCell,
  makeLink,
  type ConnectResult,
  type FailureNotice,
  type LinkTarget,
} from './machine-link';

export interface BridgeLinkDeps {
  bridge: () => BridgeClient;
  diagnostics: Pick<ConnectionDiagnostics, 'connectWithDiagnostics'>;
  timers: Timers;
  isDesktopApp: () => boolean;
  blockedBrowser: () => boolean;
}

const BRIDGE_FAILURE_NOTICES: Record<NetworkRoasterFailure, { key: string; kind: FailureNotice['kind'] }> = {
  'bridge-starting': { key: 'toast.bridgeStarting', kind: 'warning' },
  'bridge-blocked': { key: 'toast.bridgeBrowserBlocked', kind: 'error' },
  'bridge-not-running': { key: 'toast.bridgeNotRunning', kind: 'error' },
  'bridge-connect-failed': { key: 'toast.bridgeConnectFailed', kind: 'error' },
  roaster: { key: 'toast.giesenConnectError', kind: 'error' },
};

function watchBridge(client: BridgeClient, state: LinkStateCell, attachment: Attachment): void {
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

export async function connectBridge(
  bridgeTarget: NetworkRoasterTarget,
  screen: BridgeScreen,
  target: LinkTarget,
  deps: BridgeLinkDeps,
): Promise<ConnectResult> {
  const client = deps.bridge();
  let attachment: Attachment | null = null;
  const session = await connectNetworkRoaster(
    {
      client,
      diagnostics: deps.diagnostics,
      timers: deps.timers,
      screen,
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
  attachment = new Attachment(target.session.attach('bridge'), target.slot);
  attachment.stops.push(() => session.stop());
  const state = new LinkStateCell();
  watchBridge(client, state, attachment);
  const notices = createEmitter<[notice: { key: string; kind: 'warning' | 'info' }]>();
  const outdated = { key: 'toast.bridgeOutdated', kind: 'warning' } as const;
  attachment.stops.push(client.onOutdatedBridge(() => notices.emit(outdated)));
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
    onNotice: notices.on,
    again: target.again,
  });
  return { ok: true, link, notice: { key: 'toast.giesenConnected', kind: 'success' } };
}
