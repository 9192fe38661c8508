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

// While the bridge or the roaster behind it is gone the session does not count the link, so the roast gets a gap.
function watchBridge(client: BridgeClient, state: LinkStateCell, attachment: Attachment): void {
  const lost = (next: 'disconnected' | 'reconnecting', message?: string) => {
    attachment.suspend();
    state.set(next, message);
  };
  const back = () => {
    attachment.resume();
    if (state.get() !== 'connected') state.set('connected');
  };
  attachment.stops.push(
    client.onData(back),
    client.onDisconnect((reason) => lost('disconnected', reason || undefined)),
    client.onReconnecting(() => lost('reconnecting')),
    client.onReconnectFailed(() => lost('disconnected')),
    client.onRoasterConnectResult((ok, message) => (ok ? back() : lost('disconnected', message))),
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
  const attach = () => target.session.attach('bridge');
  attachment = new Attachment(attach(), target.slot, attach);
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
