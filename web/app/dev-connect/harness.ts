// Test entry, never part of the site: injected into a loaded page of the desktop window, it runs the roasting
// screens' connect step on a roast session of its own, so tests see what reaches the session.
import type { StoredMachine } from '../../machines/machine-record';
import type { MachineLink } from '../../roaster/links/machine-link';
import { getBridgeClient } from '../../roaster/page-bridge';
import { createConnectionDiagnostics, type DiagnosticRow } from '../../roaster/connection-diagnostics';
import { realTimers, systemClock } from '../../roaster/effects';
import { getSimpleSerial } from '../../roaster/page-serial';
import { pageSessionEffects } from '../roasting/page-session-effects';
import { connectMachine } from '../../roasting/live/page-machine-connect';
import { RoastSession } from '../../roasting/session/roast-session';

const diagnosticRows: DiagnosticRow[] = [];
// Attempts are kept here rather than sent to the cloud.
const diagnostics = createConnectionDiagnostics({
  clock: systemClock,
  timers: realTimers,
  sessionStore: null,
  environment: () => ({ userAgent: navigator.userAgent, webdriver: true, renderer: null, webSerial: false, isDesktopApp: true }),
  sink: (row) => void diagnosticRows.push(row),
});

const session = new RoastSession(
  pageSessionEffects({
    connections: {
      serialConnected: () => getSimpleSerial().isConnected(),
      bridgeConnected: () => getBridgeClient().isConnected(),
    },
  }),
);

let link: MachineLink | null = null;
const states: string[] = [];

async function connect(row: StoredMachine) {
  const result = await connectMachine(row, { session, screen: 'live' }, { diagnostics });
  if (!result.ok) return result;
  link = result.link;
  link.onState((state) => states.push(state));
  return { ok: true, kind: link.kind, label: link.label, notice: result.notice ?? null };
}

async function disconnect(): Promise<void> {
  await link?.disconnect();
  link = null;
}

function snapshot() {
  const view = session.getSnapshot();
  return {
    bt: view.bt,
    et: view.et,
    connected: view.connected,
    link: link?.state() ?? null,
    states: [...states],
    config: getSimpleSerial().getConfig(),
    events: diagnosticRows.map((row) => row.event),
  };
}

(window as { __cremaConnect?: unknown }).__cremaConnect = { connect, disconnect, snapshot };
