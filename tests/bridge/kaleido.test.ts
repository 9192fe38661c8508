// A Kaleido roaster through the page's bridge client, the real crema-bridge and roaster-sim's kaleido mode on
// loopback: the machine as the dialog makes it, its connect message, readings, and settings 0–100 acknowledged.
import { afterEach, expect, it } from 'vitest';
import WebSocket from 'ws';

import { bridgeTargetFromMachine } from '../../web/machines/bridge-target';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import { createBridgeClient, type BridgeSocket } from '../../web/roaster/bridge-client';
import { connectNetworkRoaster } from '../../web/roaster/bridge-connect-flow';
import { createConnectionDiagnostics } from '../../web/roaster/connection-diagnostics';
import { realTimers, systemClock } from '../../web/roaster/effects';
import type { Reading } from '../../web/roaster/reading';
import { startBridge } from '../lib/bridge-process.mjs';
import { cleanups, runCleanups, track } from '../lib/processes.mjs';
import { startSim } from '../lib/roaster-sim.mjs';

afterEach(runCleanups);

async function until(check: () => boolean, what: string, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

it('reads a Kaleido and sets its heater, fan and drum from 0 to 100 with the roaster acknowledging', async (ctx) => {
  const sim = await track(startSim(['kaleido', '--port', '0', '--brand', 'Kaleido', '--model', 'Network']));
  if (!sim) return ctx.skip();
  await sim.command('set bt 181.2');
  await sim.command('set et 203.4');
  const bridge = await track(startBridge(['--port', '0', '--poll-ms', '200']));

  const form = chooseModel(chooseBrand(newMachineForm(), 'Kaleido'), 'Kaleido', 'Network');
  // The catalogue names no address: the user types the roaster's.
  expect(form.network.roasterIp).toBe('');
  const row = rowFromForm({ ...form, name: 'Kaleido', network: { ...form.network, roasterIp: '127.0.0.1', port: sim.port } });
  const target = bridgeTargetFromMachine(row, 'dashboard');

  const sent: unknown[] = [];
  const client = createBridgeClient({
    url: `ws://127.0.0.1:${bridge.port}`,
    createSocket: (url) => {
      const socket = new WebSocket(url);
      const send = socket.send.bind(socket);
      socket.send = ((data: string) => {
        sent.push(JSON.parse(data));
        send(data);
      }) as typeof socket.send;
      return socket as unknown as BridgeSocket;
    },
    clock: systemClock,
    timers: realTimers,
  });
  cleanups.push(() => client.disconnect());
  const readings: Reading[] = [];
  const session = await connectNetworkRoaster(
    {
      client,
      diagnostics: createConnectionDiagnostics({
        clock: systemClock,
        timers: realTimers,
        sessionStore: null,
        environment: () => ({ userAgent: 'node', webdriver: false, renderer: null, webSerial: false, isDesktopApp: false }),
        sink: () => undefined,
      }),
      timers: realTimers,
      screen: 'live',
      isDesktopApp: false,
      blockedBrowser: false,
      ui: { notify: () => undefined, onReading: (r) => readings.push(r), setControlInputs: () => undefined, markConnected: () => undefined },
    },
    target,
  );
  cleanups.push(() => session.stop());
  expect(session.ok).toBe(true);
  expect(sent).toContainEqual({ type: 'connect', ip: '127.0.0.1', port: sim.port, protocol: 'kaleido' });

  await until(() => readings.length > 0, 'a reading');
  expect(readings.at(-1)).toMatchObject({ bt: 181.2, et: 203.4, burner: 60, airPressure: 40, drumSpeed: 70 });
  await sim.command('set bt 186.7');
  await until(() => readings.at(-1)?.bt === 186.7, 'the next value');

  // Beyond the default airflow (80–150) and drum (35–55) ranges: a Kaleido takes 0–100 for each.
  expect(await client.sendControlValueAwaited('gas', 65)).toEqual({ status: 'applied', verified: true });
  expect(await client.sendControlValueAwaited('airflow', 130)).toEqual({ status: 'applied', verified: true });
  expect(await client.sendControlValueAwaited('drumSpeed', 20)).toEqual({ status: 'applied', verified: true });
  expect(await sim.command('writes')).toEqual(expect.arrayContaining(['FC 100', 'HP 65', 'RC 20']));
  await until(() => readings.at(-1)?.drumSpeed === 20, 'the drum setting in the readings');
});
