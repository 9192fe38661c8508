// The page session's one machine connector, over the page's real sources and a simulation on the window's timers.
import type { StoredMachine } from '../../machines/machine-record';
import { realTimers, systemClock } from '../../roaster/effects';
import { pageLinkDeps } from '../../roaster/links/page-links';
import type { RoastSession } from '../session/roast-session';
import { SimulationSource } from '../session/simulation';
import { createMachineConnector, type ConnectMachineDeps } from './connect-machine';
import { simulatedMachine } from './simulation-link';

function pageConnectDeps(): ConnectMachineDeps {
  return {
    ...pageLinkDeps(),
    simulation: (session: RoastSession, row: StoredMachine) =>
      new SimulationSource(session, { timers: realTimers, clock: systemClock, random: Math.random }, {
        machine: simulatedMachine(row),
      }),
  };
}

export const connectMachine = createMachineConnector(pageConnectDeps);
