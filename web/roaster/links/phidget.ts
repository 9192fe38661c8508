// A Phidget temperature board as a machine link: connect through the diagnostics, readings into the session,
// the board's loss as the link's state. The client itself (and its library) is loaded by whoever passes it in.
import type { ConnectionDiagnostics } from '../connection-diagnostics';
import type { PhidgetSettings } from '../phidget/phidget-settings';
import type { Reading } from '../reading';
import { Attachment, diagnosticContext, failed, LinkStateCell, makeLink, type ConnectResult, type LinkTarget } from './machine-link';

export interface PhidgetSource {
  connect(settings: PhidgetSettings): Promise<boolean>;
  disconnect(): Promise<void>;
  isConnected(): boolean;
  onData(listener: (reading: Reading) => void): () => void;
  onConnect?(listener: () => void): () => void;
  onDisconnect?(listener: () => void): () => void;
}

export interface PhidgetLinkDeps {
  // Loaded on demand, so the Phidget library is fetched only for a Phidget machine.
  phidget: () => Promise<PhidgetSource>;
  diagnostics: Pick<ConnectionDiagnostics, 'connectWithDiagnostics'>;
}

export async function connectPhidget(settings: PhidgetSettings, target: LinkTarget, deps: PhidgetLinkDeps): Promise<ConnectResult> {
  const client = await deps.phidget();
  const connect = () => client.connect(settings);
  const outcome = await deps.diagnostics.connectWithDiagnostics(diagnosticContext(target, 'phidget'), connect);
  if (!outcome.ok) return failed('toast.phidgetConnectFailed');
  const attach = () => target.session.attach('phidget');
  const attachment = new Attachment(attach(), target.slot, attach);
  const state = new LinkStateCell();
  attachment.stops.push(client.onData((reading) => attachment.handle.push(reading)));
  // A board that stops sending is dropped by the client: the screen shows the loss and the roast gets a gap.
  if (client.onDisconnect) {
    attachment.stops.push(
      client.onDisconnect(() => {
        attachment.suspend();
        state.set('disconnected');
      }),
    );
  }
  if (client.onConnect) {
    attachment.stops.push(
      client.onConnect(() => {
        attachment.resume();
        state.set('connected');
      }),
    );
  }
  const link = makeLink({
    kind: 'phidget',
    label: `${settings.serverAddress}:${settings.serverPort}`,
    attachment,
    state,
    stopSource: () => client.disconnect(),
    again: target.again,
  });
  return { ok: true, link, notice: { key: 'toast.phidgetConnected', kind: 'success' } };
}
