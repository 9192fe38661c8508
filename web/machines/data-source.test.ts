import { describe, expect, it } from 'vitest';
import type { StoredMachine } from './machine-record';
import { dataSourceForMachine, serialConnectMode } from './data-source';

describe('dataSourceForMachine', () => {
  // First match wins: each row below would also match a later rule.
  it.each<[string, StoredMachine | null, string]>([
    ['no machine', null, 'manual'],
    ['simulation over tcp', { preset: 'simulation', connection_type: 'tcp' }, 'simulation'],
    ['phidget connection', { preset: 'custom', connection_type: 'phidget' }, 'phidget'],
    ['phidget preset stored as serial', { preset: 'phidget', connection_type: 'serial' }, 'phidget'],
    ['giesen preset stored as serial', { preset: 'giesen', connection_type: 'serial' }, 'bridge'],
    ['tcp catalogue machine', { preset: 'catalog', connection_type: 'tcp' }, 'bridge'],
    ['serial machine', { preset: 'autonics', connection_type: 'serial' }, 'serial'],
    ['row without a connection', { preset: 'custom' }, 'serial'],
  ])('%s', (_, row, kind) => {
    expect(dataSourceForMachine(row, 'live').kind).toBe(kind);
  });

  it('hands the serial source its poll plan and the bridge its target', () => {
    const autonics: StoredMachine = {
      preset: 'autonics', serial_port: 'COM4', bt_enabled: true,
      bt_settings: { slaveId: 2, functionCode: 4, address: 1000, scaleFactor: 0.1 },
    };
    const serial = dataSourceForMachine(autonics, 'live');
    expect(serial).toMatchObject({ kind: 'serial', config: { portName: 'COM4', bt: { slaveId: 2, address: 1000 } } });
    expect(dataSourceForMachine({ preset: 'giesen' }, 'dashboard')).toMatchObject({ kind: 'bridge', target: { ip: '172.30.30.105', port: 102, options: {} } });
  });

  it('fills missing Phidget settings from the machine, then the defaults', () => {
    const source = dataSourceForMachine({
      preset: 'phidget', connection_type: 'phidget', sampling_interval: 700,
      bt_enabled: true, bt_settings: { slaveId: 2, offset: 1.5 }, et_enabled: false,
      phidget_settings: { serverAddress: '127.0.0.1', serverPort: 5661 },
    }, 'live');
    expect(source).toMatchObject({
      kind: 'phidget',
      settings: {
        serverAddress: '127.0.0.1', serverPort: 5661, samplingInterval: 700,
        bt: { enabled: true, channel: 2, offset: 1.5, hubId: 0, deviceType: 'TMP1101', thermocoupleType: 'K' },
        et: { enabled: false, channel: 1, offset: 0 },
      },
    });
  });

  it('prefers stored Phidget settings over the machine fields', () => {
    const source = dataSourceForMachine({
      preset: 'phidget', sampling_interval: 700, bt_settings: { slaveId: 2 },
      phidget_settings: { samplingInterval: 300, bt: { channel: 3 } },
    }, 'live');
    expect(source).toMatchObject({ settings: { samplingInterval: 300, bt: { channel: 3 } } });
  });
});

describe('serialConnectMode', () => {
  it.each([
    [true, false, 'auto'],
    [false, true, 'auto'],
    [false, false, 'port-dialog'],
  ] as const)('desktop %s, port granted %s → %s', (desktop, granted, mode) => {
    expect(serialConnectMode(desktop, granted)).toBe(mode);
  });
});
