// Which data source a saved machine runs on, first match wins, with the configuration that source receives.
import type { PollConfig } from '../roaster/modbus-poller';
import type { NetworkRoasterTarget } from '../roaster/bridge-connect-flow';
import { isPresent, type StoredMachine } from './machine-record';
import { phidgetSettingsOf, type PhidgetSettings } from '../roaster/phidget/phidget-settings';
import type { BridgeScreen } from '../roaster/bridge-connect-flow';
import { bridgeTargetFromMachine } from './bridge-target';
import { pollConfigFromMachine } from './poll-config';

export type MachineDataSource =
  | { kind: 'manual' }
  | { kind: 'simulation' }
  | { kind: 'phidget'; settings: PhidgetSettings }
  | { kind: 'bridge'; target: NetworkRoasterTarget }
  | { kind: 'serial'; config: PollConfig };

// Without a machine the screen takes values by hand.
export function dataSourceForMachine(row: StoredMachine | null, screen: BridgeScreen): MachineDataSource {
  if (!row) return { kind: 'manual' };
  if (row.preset === 'simulation') return { kind: 'simulation' };
  if (row.connection_type === 'phidget' || row.preset === 'phidget') {
    return { kind: 'phidget', settings: phidgetSourceSettings(row) };
  }
  if (row.preset === 'giesen' || row.connection_type === 'tcp') {
    return { kind: 'bridge', target: bridgeTargetFromMachine(row, screen) };
  }
  return { kind: 'serial', config: pollConfigFromMachine(row) };
}

// Values missing from the stored Phidget settings come from the machine's own fields, then the defaults.
function phidgetSourceSettings(row: StoredMachine): PhidgetSettings {
  const stored = row.phidget_settings ?? {};
  const fromRow = (role: 'bt' | 'et') => {
    const s = row[`${role}_settings`];
    return {
      ...(isPresent(s?.slaveId) ? { channel: s.slaveId } : {}),
      ...(isPresent(s?.offset) ? { offset: s.offset } : {}),
      enabled: row[`${role}_enabled`] ?? true,
      ...stored[role],
    };
  };
  return phidgetSettingsOf({
    samplingInterval: stored.samplingInterval ?? row.sampling_interval,
    ...stored,
    bt: fromRow('bt'),
    et: fromRow('et'),
  });
}

// The desktop application always connects to the stored port; a browser only when a port is already granted.
export function serialConnectMode(isDesktopApp: boolean, portGranted: boolean): 'auto' | 'port-dialog' {
  return isDesktopApp || portGranted ? 'auto' : 'port-dialog';
}
