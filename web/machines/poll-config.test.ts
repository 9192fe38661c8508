import { describe, expect, it } from 'vitest';
import { getCatalogModel } from '../roaster/catalog';
import { pollConfigFromCatalogModel, serialCatalogModels } from '../roaster/poll-plan';
import { machineFromRow, type ChannelSettings, type MachineRow, type StoredMachine } from './machine-record';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from './machine-form';
import { channelReadOf, pollConfigFromMachine, portTrialConfig } from './poll-config';
import { quickAddRow } from './quick-add';

// What a save and a later load do to a row: JSON both ways.
const reloaded = <T>(row: T): T => JSON.parse(JSON.stringify(row)) as T;

describe('channelReadOf', () => {
  it.each<[string, 'bt' | 'et' | 'gas' | 'air', ChannelSettings | null, object]>([
    ['quick-add shape', 'bt', { slaveId: 3, functionCode: 3, address: 7, dataType: 'int', scaleFactor: 0.1 },
      { slaveId: 3, functionCode: 3, address: 7, scaleFactor: 0.1 }],
    ['dialog shape FC4, one decimal', 'bt', { slaveId: 3, readMethod: 'FC4', decimals: 1, address: 7 }, { functionCode: 4, scaleFactor: 0.1 }],
    ['two decimals', 'et', { readMethod: 'FC3', decimals: 2 }, { scaleFactor: 0.01 }],
    ['no decimals', 'et', { readMethod: 'FC3', decimals: 0 }, { scaleFactor: 1 }],
    ['three decimals are not a serial scale', 'et', { decimals: 3 }, { scaleFactor: 1 }],
    ['stored scale wins over decimals', 'et', { decimals: 1, scaleFactor: 0.5 }, { scaleFactor: 0.5 }],
    ['numeric code wins over read method', 'bt', { functionCode: 3, readMethod: 'FC4' }, { functionCode: 3 }],
    ['older "holding" row', 'bt', { readMethod: 'holding' }, { functionCode: 3 }],
    ['"holdingRegister"', 'bt', { readMethod: 'holdingRegister' }, { functionCode: 3 }],
    ['older "input" row', 'bt', { readMethod: 'input' }, { functionCode: 4 }],
    ['no read method', 'bt', {}, { functionCode: 4 }],
    ['BT slave 0 is a placeholder', 'bt', { slaveId: 0, address: 0 }, { slaveId: 2, address: 0 }],
    ['ET slave 0 is a placeholder', 'et', { slaveId: 0 }, { slaveId: 1 }],
    ['missing BT address', 'bt', { slaveId: 5 }, { slaveId: 5, address: 1000 }],
    ['missing gas address', 'gas', { slaveId: 5 }, { address: 0 }],
    ['register 0 stays 0', 'bt', { address: 0 }, { address: 0 }],
    ['float', 'air', { dataType: 'float' }, { dataType: 'float', slaveId: 1 }],
    ['unknown type reads as int', 'air', { dataType: 'real' as 'float' }, { dataType: 'int' }],
    ['no settings at all', 'bt', null, { slaveId: 2, functionCode: 4, address: 1000, dataType: 'int', scaleFactor: 1 }],
    ['byte order carried', 'bt', { dataType: 'float', byteOrder: 'CDAB' }, { byteOrder: 'CDAB' }],
  ])('%s', (_, role, settings, expected) => {
    expect(channelReadOf(role, settings)).toMatchObject(expected);
  });
});

describe('pollConfigFromMachine', () => {
  it('takes the line and the enabled roles only', () => {
    const row: StoredMachine = {
      baud_rate: 19200, byte_size: 7, stop_bits: 1, parity: 'Even', serial_type: 'ASCII', serial_port: '/dev/ttyUSB1',
      sampling_interval: 800, bt_enabled: true, et_enabled: false, gas_enabled: true, air_enabled: false, drum_enabled: true,
      bt_settings: { slaveId: 1 }, et_settings: { slaveId: 1 }, gas_settings: { slaveId: 4 }, drum_settings: { slaveId: 6 },
    };
    const config = pollConfigFromMachine(row);
    expect(config).toMatchObject({
      baudRate: 19200, dataBits: 7, stopBits: 1, parity: 'even', serialType: 'ASCII', portName: '/dev/ttyUSB1', samplingInterval: 800,
    });
    expect(Object.keys(config).filter((k) => ['bt', 'et', 'gas', 'airflow', 'drumSpeed'].includes(k))).toEqual(['bt', 'gas', 'drumSpeed']);
    expect([config.gas!.slaveId, config.drumSpeed!.slaveId]).toEqual([4, 6]);
  });

  it('fills an empty row with the serial defaults', () => {
    expect(pollConfigFromMachine({})).toEqual({ baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none', serialType: 'RTU', samplingInterval: 500 });
  });

  // The same roaster added in either dialog polls the same way.
  const customLine = {
    baudRate: 19200, parity: 'Odd' as const, stopBits: 1,
    bt: { slaveId: 7, functionCode: 3, address: 0 }, et: { slaveId: 8, functionCode: 3, address: 12 },
  };
  it.each([
    ['autonics', undefined],
    ['custom', customLine],
  ] as const)('quick-add and machine dialog agree for %s', (preset, custom) => {
    const quick = pollConfigFromMachine(reloaded(quickAddRow({ name: 'R', preset, serialPort: 'COM3', custom })));
    let form = { ...chooseBrand(newMachineForm(), preset), name: 'R', serialPort: 'COM3' };
    if (custom) {
      const channel = (c: typeof custom.bt) => ({ slaveId: c.slaveId, readMethod: `FC${c.functionCode}`, address: c.address });
      const { bt, et } = form.channels;
      form = {
        ...form, baudRate: custom.baudRate, parity: custom.parity, stopBits: custom.stopBits,
        channels: { ...form.channels, bt: { ...bt, ...channel(custom.bt) }, et: { ...et, ...channel(custom.et) } },
      };
    }
    const dialog = pollConfigFromMachine(reloaded(rowFromForm(form)));
    expect(dialog).toEqual(quick);
    expect(quick).toMatchObject({ baudRate: custom?.baudRate ?? 9600, portName: 'COM3' });
    expect(quick.bt).toMatchObject({ slaveId: custom?.bt.slaveId ?? 2, scaleFactor: 0.1 });
  });

  it.each(['autonics', 'easyster-smart', 'giesen'] as const)('a %s quick-add row edited in the machine dialog polls as before', (preset) => {
    const quick = { ...quickAddRow({ name: 'Q', preset }), id: 'q', user_id: 'u', created_at: '' } as MachineRow;
    const edited = rowFromForm(machineFromRow(reloaded(quick)));
    expect(pollConfigFromMachine(reloaded(edited))).toEqual(pollConfigFromMachine(quick));
  });
});

describe('catalogue machines through save, load and connect', () => {
  it.each([
    // BT at register 0, tenths
    ['Besca', 'Bee', { address: 0, scaleFactor: 0.1, dataType: 'int' }, 1],
    // float rows are whole units
    ['Dongyi', 'BR', { address: 0, scaleFactor: 1, dataType: 'float' }, 0],
    ['BC', 'Roaster', { address: 2, scaleFactor: 1, dataType: 'float' }, 0],
  ])('%s %s', (brand, model, bt, decimals) => {
    const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model);
    const row = reloaded(rowFromForm({ ...form, name: 'x' }));
    expect(row.bt_settings).toMatchObject({ address: bt.address, decimals });
    expect(pollConfigFromMachine(row).bt).toMatchObject(bt);
  });

  // Wherever decimals can carry the catalogue's scale, the saved machine polls exactly as the catalogue plan.
  const representable = (s?: number) => s === undefined || [1, 0.1, 0.01].includes(s);
  const cases = serialCatalogModels()
    .map((ref) => ({ ...ref, model: getCatalogModel(ref.brand, ref.model)! }))
    .filter(({ model }) => model.bt!.slaveId !== 0 && model.et!.slaveId !== 0 && representable(model.bt!.scaleFactor) && representable(model.et!.scaleFactor));

  it.each(cases.map((c) => [`${c.brand} ${c.model.model}`, c] as const))('%s', (_, { brand, model }) => {
    const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model.model);
    const machine = pollConfigFromMachine(reloaded(rowFromForm({ ...form, name: 'x', serialPort: 'COM9' })));
    const catalog = pollConfigFromCatalogModel(model, { portName: 'COM9', samplingInterval: 500 })!;
    const { gas: _g, airflow: _a, drumSpeed: _d, ...catalogTemps } = catalog;
    expect(machine).toEqual(catalogTemps);
  });
});

describe('portTrialConfig', () => {
  it.each([
    ['defaults', { bt: {} }, { baudRate: 9600, stopBits: 2, parity: 'none', bt: { slaveId: 2, functionCode: 4, address: 1000, scaleFactor: 0.1 } }],
    ['holding register', { bt: { readMethod: 'holding' } }, { bt: { functionCode: 3 } }],
    ['FC digits and stored scale', { parity: 'Even', bt: { readMethod: 'FC3', slaveId: 5, address: 0, scaleFactor: 1 } },
      { parity: 'even', bt: { slaveId: 5, functionCode: 3, address: 0, scaleFactor: 1 } }],
  ])('%s', (_, form, expected) => {
    const config = portTrialConfig(form);
    expect(config).toMatchObject({ dataBits: 8, samplingInterval: 1000, ...expected });
    expect(config.bt!.dataType).toBe('int');
  });
});
