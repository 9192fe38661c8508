import { describe, expect, it } from 'vitest';
import { getCatalogModel } from '../roaster/catalog';
import { decimalsFromScale, machineFromRow, type MachineChannel, type MachineRow } from './machine-record';

const catalogExtras = (brand: string, model: string) => getCatalogModel(brand, model)?.extraChannels;

// A row as an older version may have left it: most columns missing.
const sparse = (patch: Partial<MachineRow>) => ({ id: 'm1', user_id: 'u', created_at: '', name: 'Main', ...patch }) as MachineRow;

describe('machineFromRow', () => {
  it('completes a sparse row with the defaults', () => {
    const m = machineFromRow(sparse({}));
    expect([m.preset, m.tempUnit, m.connectionType, m.serialType, m.baudRate, m.byteSize, m.parity, m.stopBits, m.samplingInterval])
      .toEqual(['custom', 'C', 'serial', 'RTU', 9600, 8, 'None', 2, 500]);
    const summary = ([role, c]: [string, MachineChannel]) => [role, [c.enabled, c.unit, c.decimals, c.readMethod, c.slaveId, c.address, c.dataType]];
    expect(Object.fromEntries(Object.entries(m.channels).map(summary)))
      .toEqual({
        bt: [true, 'C', 1, 'holding', 1, 0, 'int'],
        et: [true, 'C', 1, 'holding', 1, 0, 'int'],
        air: [false, 'Pa', 0, 'holding', 1, 0, 'int'],
        drum: [false, 'Hz', 0, 'holding', 1, 0, 'int'],
        gas: [false, '%', 0, 'holding', 1, 0, 'int'],
      });
    expect(m.channels.bt).not.toHaveProperty('scaleFactor');
  });

  it('keeps stored values, including a stored 0 for decimals and address', () => {
    const m = machineFromRow(sparse({
      bt_settings: { decimals: 0, address: 0, slaveId: 7, readMethod: 'FC3', dataType: 'float', scaleFactor: 1, byteOrder: 'CDAB', offset: -2 },
      gas_settings: { min: 10, max: 90 },
    }));
    expect(m.channels.bt).toMatchObject({
      decimals: 0, address: 0, slaveId: 7, readMethod: 'FC3', dataType: 'float', scaleFactor: 1, byteOrder: 'CDAB', offset: -2,
    });
    expect(m.channels.gas).toMatchObject({ min: 10, max: 90 });
  });

  it.each([
    ['stored channels win',
      [{ key: 'own', label: 'x', unit: '°C', slaveId: 1, functionCode: 3, address: 0, scaleFactor: 1, dataType: 'int' as const }], ['own']],
    ['none stored: the catalogue model\'s', null, catalogExtras('Bühler', 'RM_20_Simatic')!.map((c) => c.key)],
    ['an empty list counts as none', [], catalogExtras('Bühler', 'RM_20_Simatic')!.map((c) => c.key)],
  ])('extra channels: %s', (_, stored, keys) => {
    const m = machineFromRow(sparse({ catalog_brand: 'Bühler', catalog_model: 'RM_20_Simatic', extra_channels: stored }), catalogExtras);
    expect(m.extraChannels.map((c) => c.key)).toEqual(keys);
    expect(keys.length).toBeGreaterThan(0);
  });

  it('has no extra channels without catalogue keys', () => {
    expect(machineFromRow(sparse({ catalog_brand: 'Bühler' }), catalogExtras).extraChannels).toEqual([]);
  });

  it('takes a Phidget machine\'s channels, offsets and interval from its Phidget settings', () => {
    const m = machineFromRow(sparse({
      preset: 'phidget', sampling_interval: 900, bt_settings: { slaveId: 9 },
      phidget_settings: { samplingInterval: 250, bt: { channel: 2, offset: 0.5 } },
    }));
    expect([m.channels.bt.slaveId, m.channels.bt.offset, m.channels.et.slaveId, m.channels.et.offset, m.samplingInterval]).toEqual([2, 0.5, 1, 0, 250]);
    expect(machineFromRow(sparse({ preset: 'phidget' })).samplingInterval).toBe(500);
  });
});

describe('decimalsFromScale', () => {
  it.each([[0.001, 3], [0.01, 2], [0.1, 1], [1, 0], [0.5, 0], [10, 0], [undefined, 0]])('%s → %s', (scale, decimals) => {
    expect(decimalsFromScale(scale)).toBe(decimals);
  });
});
