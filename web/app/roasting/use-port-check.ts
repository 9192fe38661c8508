// The device tab's browser ports for a serial profile: the granted ports by relevance, the browser's chooser for
// a new one, and the check of a picked port through the screen's own connect step.
import { useCallback, useEffect, useState } from 'react';
import { isDesktopHost } from '../../frame/desktop-host';
import { guardedLocalStorage } from '../../frame/storage';
import { browserPortDeps } from '../../machines/dialogs/page-ports';
import { dataSourceForMachine } from '../../machines/data-source';
import type { MachineRow } from '../../machines/machine-record';
import { chosenPortOf, type ChosenPort } from '../../machines/port-setup';
import { getConnectDiagnostics } from '../../roaster/links/page-links';
import { pollConfigFromMachine } from '../../machines/poll-config';
import { createSerialPorts, type SerialPorts, type WebSerial, type WebSerialPort } from '../../roaster/serial-ports';
import { sortPortsByRelevance, type DetectedPort } from '../../roaster/usb-adapters';
import { checkPickedPort, type PortCheckOutcome } from '../../roasting/live/port-check';
import type { LiveRoast } from '../../roasting/live/live-roast';

let ports: SerialPorts | null = null;
function pagePorts(): SerialPorts {
  ports ??= createSerialPorts({
    webSerial: () => (navigator as Navigator & { serial?: WebSerial }).serial ?? null,
    userAgent: () => navigator.userAgent,
    localStore: guardedLocalStorage,
  });
  return ports;
}

export type PortCheckView =
  | { kind: 'idle' }
  | { kind: 'validating'; port: string }
  | ({ port: string } & PortCheckOutcome)
  // The chooser itself failed (an unsupported browser).
  | { kind: 'chooserError'; message: string };

export function browserSerialProfile(row: MachineRow | null): boolean {
  return row !== null && !isDesktopHost() && dataSourceForMachine(row, 'live').kind === 'serial';
}

export function usePortCheck(live: LiveRoast, row: MachineRow | null, connected: boolean) {
  const offered = browserSerialProfile(row);
  const [detected, setDetected] = useState<DetectedPort<WebSerialPort>[]>([]);
  const [check, setCheck] = useState<PortCheckView>({ kind: 'idle' });

  const refresh = useCallback(async () => {
    setDetected(sortPortsByRelevance(await pagePorts().detectPorts()));
  }, []);

  useEffect(() => {
    setCheck({ kind: 'idle' });
  }, [row?.id]);
  useEffect(() => {
    if (offered && !connected) void refresh();
    // A verified port says nothing once the link is gone.
    if (!connected) setCheck((was) => (was.kind === 'verified' || was.kind === 'noBtConfig' ? { kind: 'idle' } : was));
  }, [offered, connected, refresh]);

  const run = useCallback(
    async (picked: DetectedPort<WebSerialPort>) => {
      const port: ChosenPort = chosenPortOf(picked);
      setCheck({ kind: 'validating', port: port.displayName });
      const deps = browserPortDeps();
      const outcome = await checkPickedPort(row, {
        connect: async () => {
          await live.connect({ port: picked.port });
          return live.getSnapshot().link?.kind === 'serial';
        },
        validate: (r) => deps.validateConnection(r.slaveId, r.functionCode, r.address),
        wait: deps.wait,
      });
      if (outcome.kind !== 'connectFailed' && row) {
        const baudRate = pollConfigFromMachine(row).baudRate;
        pagePorts().saveLastPortSettings({ vendorId: port.vendorId, productId: port.productId, baudRate, timestamp: Date.now() });
      }
      // A port that does not answer is let go, so the next pick opens afresh; its silence is already told.
      if (outcome.kind === 'failed') {
        getConnectDiagnostics().disarmSilenceWatch();
        await live.disconnect();
      }
      setCheck({ ...outcome, port: port.displayName });
    },
    [live, row],
  );

  const chooseNew = useCallback(async () => {
    if (live.getSnapshot().link) await live.disconnect();
    let picked: DetectedPort<WebSerialPort> | null;
    try {
      picked = await pagePorts().requestPort();
    } catch (error) {
      setCheck({ kind: 'chooserError', message: error instanceof Error ? error.message : String(error) });
      return;
    }
    if (!picked) {
      if ((await pagePorts().detectPorts()).length === 0) live.showTrouble('no_port');
      return;
    }
    await run(picked);
    void refresh();
  }, [live, run, refresh]);

  const choose = useCallback((port: DetectedPort<WebSerialPort>) => void run(port), [run]);
  return { offered, detected, check, choose, chooseNew: () => void chooseNew() };
}
