// The one connect step both roasting screens use: a saved machine becomes a running source whose readings reach
// the roast session. Which source follows from the machine (machines/data-source.ts); the links of
// roaster/links/ and the simulation link do the talking. One attempt at a time; a new source replaces the old.
import type { BridgeScreen } from '../../roaster/bridge-connect-flow';
import type { BridgeLinkDeps } from '../../roaster/links/bridge';
import { connectBridge } from '../../roaster/links/bridge';
import { AttachmentSlot, errorDetail, failed, type ConnectResult, type LinkTarget } from '../../roaster/links/machine-link';
import { connectPhidget, type PhidgetLinkDeps } from '../../roaster/links/phidget';
import { pageLocale } from '../../roaster/page-locale';
import { connectSerial, connectSerialWithoutProfile, type SerialLinkDeps } from '../../roaster/links/serial';
import { dataSourceForMachine } from '../../machines/data-source';
import type { StoredMachine } from '../../machines/machine-record';
import { pollConfigFromMachine } from '../../machines/poll-config';
import type { RoastSession } from '../session/roast-session';
import { connectSimulation, type SimulationRunner } from './simulation-link';

export type ConnectMachineDeps = SerialLinkDeps &
  BridgeLinkDeps &
  PhidgetLinkDeps & {
    simulation: (session: RoastSession, row: StoredMachine) => SimulationRunner;
  };

export type ConnectTarget = { session: RoastSession; screen: BridgeScreen };

export type MachineConnector = (
  row: StoredMachine | null,
  target: ConnectTarget,
  deps?: Partial<ConnectMachineDeps>,
) => Promise<ConnectResult>;

const PLAIN_SERIAL = { bt_enabled: true, et_enabled: true } as const;

const plainSerialConfig = (baudRate?: number) =>
  pollConfigFromMachine(baudRate === undefined ? PLAIN_SERIAL : { ...PLAIN_SERIAL, baud_rate: baudRate });

// A connector keeps the attempt in flight (a second press joins it) and the source it attached last (the next
// attempt releases it). `defaults` are the deps a call does not override.
export function createMachineConnector(defaults: () => ConnectMachineDeps): MachineConnector {
  const slot = new AttachmentSlot();
  let inFlight: Promise<ConnectResult> | null = null;

  async function runSteps(row: StoredMachine | null, target: ConnectTarget, deps: ConnectMachineDeps): Promise<ConnectResult> {
    slot.releaseCurrent();
    const source = dataSourceForMachine(row, target.screen);
    const link: LinkTarget = {
      session: target.session,
      slot,
      machine: row ? { brand: row.catalog_brand, model: row.catalog_model } : null,
      again: () => connect(row, target, deps),
    };
    try {
      switch (source.kind) {
        case 'simulation':
          return connectSimulation(deps.simulation(target.session, row!), target.session, link);
        case 'phidget':
          return await connectPhidget(source.settings, link, deps);
        case 'bridge':
          return await connectBridge(source.target, target.screen, link, deps);
        case 'serial':
          return await connectSerial(source.config, link, deps);
        case 'manual':
          return await connectSerialWithoutProfile(plainSerialConfig, link, deps);
      }
    } catch (error) {
      return failed('toast.connectError', 'error', errorDetail(error, pageLocale()));
    }
  }

  function connect(row: StoredMachine | null, target: ConnectTarget, deps?: Partial<ConnectMachineDeps>): Promise<ConnectResult> {
    // A second press while connecting joins the running attempt.
    if (inFlight) return inFlight;
    const full: ConnectMachineDeps = { ...defaults(), ...deps };
    inFlight = runSteps(row, target, full).finally(() => {
      inFlight = null;
    });
    return inFlight;
  }

  return connect;
}
