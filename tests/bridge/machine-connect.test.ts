// Saved network machines, made from catalogue models as the machine dialog saves them, connected through the
// screens' connect step against the real crema-bridge and roaster-sim presenting that model on loopback.
import { afterEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import type { StoredMachine } from '../../web/machines/machine-record';
import { createBridgeClient, type BridgeSocket } from '../../web/roaster/bridge-client';
import { createConnectionDiagnostics, type DiagnosticRow } from '../../web/roaster/connection-diagnostics';
import { realTimers, systemClock } from '../../web/roaster/effects';
import type { ConnectResult, MachineLink } from '../../web/roaster/links/machine-link';
import { connectMachine } from '../../web/roasting/live/page-machine-connect';
import { pageSessionEffects } from '../../web/app/roasting/page-session-effects';
import { RoastSession } from '../../web/roasting/session/roast-session';
import { MemoryStore } from '../../web/roasting/session/testing/session-harness';
import { startBridge } from '../lib/bridge-process.mjs';
import { freePort } from '../lib/ports.mjs';
import { cleanups, runCleanups, track } from '../lib/processes.mjs';
import { startSim } from '../lib/roaster-sim.mjs';

afterEach(runCleanups);

// The dialog's path: brand, model, then the address the user types in place of the catalogue's.
function machineFromCatalog(brand: string, model: string, port: number): StoredMachine {
  const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model);
  return rowFromForm({ ...form, name: `${brand} ${model}`, network: { ...form.network, roasterIp: '127.0.0.1', port } });
}

function session(): RoastSession {
  const s = new RoastSession(pageSessionEffects({ local: new MemoryStore(), session: new MemoryStore() }));
  cleanups.push(() => s.dispose());
  return s;
}

async function connect(row: StoredMachine, target: RoastSession, bridgePort: number, rows: DiagnosticRow[] = []): Promise<ConnectResult> {
  const client = createBridgeClient({
    url: `ws://127.0.0.1:${bridgePort}`,
    createSocket: (url) => new WebSocket(url) as unknown as BridgeSocket,
    clock: systemClock,
    timers: realTimers,
  });
  cleanups.push(() => client.disconnect());
  const result = await connectMachine(row, { session: target, screen: 'live' }, {
    isDesktopApp: () => false,
    blockedBrowser: () => false,
    bridge: () => client,
    diagnostics: createConnectionDiagnostics({
      clock: systemClock,
      timers: realTimers,
      sessionStore: null,
      environment: () => ({ userAgent: 'node', webdriver: false, renderer: null, webSerial: false, isDesktopApp: false }),
      sink: (row) => void rows.push(row),
    }),
    timers: realTimers,
    clock: systemClock,
  });
  if (result.ok) cleanups.push(() => result.link.disconnect());
  return result;
}

function linkOf(result: ConnectResult): MachineLink {
  if (!result.ok) throw new Error(`${result.notice.key}: ${result.notice.detail ?? ''}`);
  return result.link;
}

async function until(check: () => boolean, what: string, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

describe.each([
  {
    name: 'Modbus-TCP model',
    transport: 'tcp',
    brand: 'BeanGo Cube',
    model: 'X',
    extras: [],
    ack: { ok: true },
  },
  {
    name: 'S7 model',
    transport: 's7',
    brand: 'Brambati',
    model: 'PLC',
    // The machine's extra channels go in the S7 plan: the exhaust follows ET, the others read a steady 50.
    extras: [['exhaustTemp', 204.5], ['drumExtra', 50], ['air', 50]],
    // The catalogue's S7 plans name no setting locations.
    ack: { ok: false, message: '이 로스터 설정에는 gas 값을 쓸 위치가 없습니다.' },
  },
])('a machine from a catalogue $name', ({ transport, brand, model, extras, ack }) => {
  it('streams the simulator values into the session and gets a control write acknowledged', async (ctx) => {
    const sim = await track(startSim([transport, '--port', '0', '--brand', brand, '--model', model]));
    if (!sim) return ctx.skip();
    await sim.command('set bt 183.5');
    await sim.command('set et 204.5');
    const bridge = await track(startBridge());
    const row = machineFromCatalog(brand, model, sim.port);
    expect(row).toMatchObject({ preset: 'catalog', connection_type: 'tcp', catalog_brand: brand, catalog_model: model });

    const target = session();
    const rows: DiagnosticRow[] = [];
    const result = await connect(row, target, bridge.port, rows);
    expect(result).toMatchObject({ ok: true, notice: { key: 'toast.giesenConnected' } });
    const link = linkOf(result);
    expect(link).toMatchObject({ kind: 'bridge', label: `127.0.0.1:${sim.port}` });
    expect(rows.map((r) => [r.event, r.params.path, r.params.brand])).toEqual([
      ['connect_attempt_started', 'bridge', brand],
      ['connect_succeeded', 'bridge', brand],
    ]);

    await until(() => target.getSnapshot().bt > 0, 'a reading');
    expect(target.getSnapshot()).toMatchObject({ bt: 183.5, et: 204.5, connected: true });
    expect(target.getSnapshot().extras.map((e) => [e.key, e.value])).toEqual(extras);
    await sim.command('set bt 185');
    await until(() => target.getSnapshot().bt === 185, 'the next value');

    expect(await link.sendControl('gas', 70)).toEqual(ack);
    if (ack.ok) expect(await sim.command('writes')).toContain('1:5 70');

    await link.disconnect();
    expect(link.state()).toBe('disconnected');
    expect(target.getSnapshot().connected).toBe(false);
  });
});

it('a closed roaster port gives the failure notice with the bridge text', async () => {
  const bridge = await track(startBridge());
  const closed = await freePort();
  const row = machineFromCatalog('BeanGo Cube', 'X', closed);
  const target = session();
  const result = await connect(row, target, bridge.port);
  expect(result).toEqual({
    ok: false,
    notice: {
      key: 'toast.giesenConnectError',
      kind: 'error',
      detail: `로스터가 연결을 거부했습니다 (127.0.0.1:${closed}) — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.`,
    },
  });
  expect(target.getSnapshot().connected).toBe(false);
});
