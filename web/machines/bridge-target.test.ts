import { describe, expect, it } from 'vitest';
import { getCatalogModel, type RegisterSpec } from '../roaster/catalog';
import type { ModbusRoleRead } from '../roaster/bridge-messages';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from './machine-form';
import { DEFAULT_CONTROL_RANGES } from '../roaster/bridge-controls';
import type { MachineExtraChannel, StoredMachine } from './machine-record';
import { bridgeTargetFromMachine, controlRangesFromMachine, modbusReadPlanFromMachine } from './bridge-target';
import { EASYSTER_SMART_READ_PLAN } from './presets';

const extra = (key: string, patch: Partial<MachineExtraChannel> = {}): MachineExtraChannel => ({
  key, label: key, unit: '°C', slaveId: 3, functionCode: 4, address: 20, scaleFactor: 0.1, dataType: 'int', ...patch,
});

describe('modbusReadPlanFromMachine', () => {
  it('names the roles for the bridge and builds each read', () => {
    const row: StoredMachine = {
      bt_enabled: true, bt_settings: { slaveId: 0, address: 0, readMethod: 'FC4', decimals: 1 },
      et_enabled: true, et_settings: { slaveId: 2, address: 1, functionCode: 3, scaleFactor: 0.5 },
      gas_enabled: true, gas_settings: { address: 2, readMethod: 'input', decimals: 3 },
      air_enabled: true, air_settings: { address: 5, readMethod: 'holding', decimals: 2, scaleFactor: 0 },
      drum_enabled: false, drum_settings: { address: 9 },
      extra_channels: [
        extra('inlet'),
        extra('off', { enabled: false }),
        extra('exhaust', { enabled: true, functionCode: 3, address: 0, scaleFactor: 1, slaveId: 0 }),
      ],
    };
    expect(modbusReadPlanFromMachine(row)).toEqual({
      // A placeholder slave 0 goes to the bridge as it is.
      slaveId: 0,
      bt: { functionCode: 4, address: 0, scale: 0.1, slaveId: 0, dataType: 'int' },
      et: { functionCode: 3, address: 1, scale: 0.5, slaveId: 2, dataType: 'int' },
      burner: { functionCode: 4, address: 2, scale: 0.001, slaveId: 1, dataType: 'int' },
      pressure: { functionCode: 3, address: 5, scale: 0.01, slaveId: 1, dataType: 'int' },
      extras: [
        { key: 'inlet', functionCode: 4, address: 20, scale: 0.1, slaveId: 3, dataType: 'int' },
        { key: 'exhaust', functionCode: 3, address: 0, scale: 1, slaveId: 0, dataType: 'int' },
      ],
    });
  });

  it.each([
    ['no read method', {}, 3],
    ['"holdingRegister"', { readMethod: 'holdingRegister' }, 3],
    ['"input"', { readMethod: 'input' }, 4],
    ['FC digits', { readMethod: 'FC4' }, 4],
  ])('function code from %s', (_, settings, code) => {
    expect(modbusReadPlanFromMachine({ bt_enabled: true, bt_settings: { address: 1, ...settings } }).bt?.functionCode).toBe(code);
  });

  it('leaves out roles without an address and defaults the slave to 1', () => {
    const plan = modbusReadPlanFromMachine({ bt_enabled: true, bt_settings: {}, et_enabled: true, et_settings: { address: 4 } });
    expect(plan).toEqual({ slaveId: 1, et: { functionCode: 3, address: 4, scale: 1, slaveId: 1, dataType: 'int' }, extras: [] });
  });

  // Without its type the bridge would read a float's high word or a BCD word as a plain integer.
  it.each<[string, string, string, object]>([
    ['float, low word first', 'Atilla', "GOLD_plus_7''_II", { dataType: 'float', byteOrder: 'CDAB' }],
    ['float, high word first', 'IMF', 'RM', { dataType: 'float' }],
    ['32-bit integer, low word first', 'Sweet Coffee Italia', 'Gemma_2IND', { dataType: 'int', encoding: 'int32', byteOrder: 'CDAB' }],
    ['BCD', 'Loring', 'Smart_Roast', { dataType: 'int', encoding: 'bcd' }],
    ['plain word', 'BeanGo Cube', 'X', { dataType: 'int' }],
  ])('sends the register type of every role and extra channel of a saved catalogue machine: %s', (_, brand, key, type) => {
    const model = getCatalogModel(brand, key)!;
    const row = rowFromForm({ ...chooseModel(chooseBrand(newMachineForm(), brand), brand, key), name: key });
    const plan = modbusReadPlanFromMachine(row);
    const reads = [plan.bt, plan.et, ...(plan.extras ?? [])];
    expect(reads).toHaveLength(2 + (model.extraChannels?.length ?? 0));
    expect(plan.bt).toEqual({ ...type, functionCode: model.bt!.functionCode, address: model.bt!.address, scale: model.bt!.scaleFactor, slaveId: model.bt!.slaveId });
    const typeOf = (r: ModbusRoleRead | undefined) => ({ dataType: r?.dataType, encoding: r?.encoding, byteOrder: r?.byteOrder });
    const catalogTypeOf = (r: RegisterSpec | undefined) => ({ dataType: r?.dataType, encoding: r?.encoding, byteOrder: r?.byteOrder });
    const catalogRegs = [model.bt, model.et, ...(model.extraChannels ?? [])];
    expect(reads.map(typeOf)).toEqual(catalogRegs.map(catalogTypeOf));
  });

  it('leaves out a word order or encoding it does not know', () => {
    const plan = modbusReadPlanFromMachine({ bt_enabled: true, bt_settings: { address: 1, dataType: 'float', byteOrder: 'XYZW' } });
    expect(plan.bt).toEqual({ functionCode: 3, address: 1, scale: 1, slaveId: 1, dataType: 'float' });
  });
});

describe('bridgeTargetFromMachine', () => {
  const giesen: StoredMachine = {
    preset: 'giesen',
    connection_type: 'tcp',
    giesen_settings: { model: 'w6-2018', roasterIp: '172.30.30.46', clientIp: '172.30.30.30', port: 102, subnetMask: '255.255.255.0' },
  };
  const s7Model: StoredMachine = { preset: 'catalog', catalog_brand: 'Bühler', catalog_model: 'RM_20_Simatic', connection_type: 'tcp' };
  const bare: StoredMachine = { preset: 'custom', connection_type: 'tcp', bt_enabled: true, bt_settings: { address: 3 } };

  it.each<[string, StoredMachine, 'dashboard' | 'live', string, number]>([
    ['Giesen with its address', giesen, 'dashboard', '172.30.30.46', 102],
    ['Giesen without an address, dashboard', { preset: 'giesen', connection_type: 'tcp' }, 'dashboard', '172.30.30.105', 102],
    ['Giesen without an address, live', { preset: 'giesen', connection_type: 'tcp' }, 'live', '192.168.0.1', 102],
    ['S7 model without an address, dashboard', s7Model, 'dashboard', '172.30.30.105', 102],
    ['Modbus without an address, dashboard', bare, 'dashboard', '192.168.0.2', 502],
    ['Modbus without an address, live', bare, 'live', '192.168.0.1', 102],
    ['Modbus with an address, live', { ...bare, giesen_settings: { roasterIp: '10.0.0.9', clientIp: '', port: 503, subnetMask: '' } }, 'live', '10.0.0.9', 503],
  ])('address: %s', (_, row, screen, ip, port) => {
    expect(bridgeTargetFromMachine(row, screen)).toMatchObject({ ip, port });
  });

  it('sends only the address for the Giesen preset', () => {
    expect(bridgeTargetFromMachine(giesen, 'live').options).toEqual({});
  });

  it('sends the catalogue S7 plan, with the machine extra channels that have an S7 location', () => {
    const brand = 'Bühler';
    const model = getCatalogModel(brand, 'RM_20_Simatic')!;
    const row: StoredMachine = { preset: 'catalog', catalog_brand: brand, catalog_model: model.model, connection_type: 'tcp', extra_channels: null };
    const plain = bridgeTargetFromMachine(row, 'dashboard');
    expect(plain.options.protocol).toBe('s7');
    expect(plain.options.s7Config).toMatchObject({ bt: { db: 1604, start: 16, dataType: 'real', scale: 1 }, et: { db: 1604, start: 78 } });
    expect(plain.options.s7Config!.extras.length).toBe(model.extraChannels!.filter((c) => c.s7).length);
    expect([plain.brand, plain.model]).toEqual([brand, model.model]);

    const own = [
      extra('inletTemp', { address: 12, dataType: 'float', scaleFactor: 1, s7: { area: 6, db: 1604 } }),
      extra('noS7'),
      extra('offS7', { enabled: false, s7: { area: 6, db: 7 } }),
    ];
    const chosen = bridgeTargetFromMachine({ ...row, extra_channels: own }, 'dashboard');
    expect(chosen.options.s7Config!.extras).toEqual([{ key: 'inletTemp', db: 1604, start: 12, dataType: 'real', scale: 1 }]);
    // Without a single S7 extra the catalogue's extras stay.
    const none = bridgeTargetFromMachine({ ...row, extra_channels: [extra('noS7')] }, 'dashboard');
    expect(none.options.s7Config!.extras).toEqual(plain.options.s7Config!.extras);
  });

  it.each<[string, number | null, 'dashboard' | 'live', number]>([
    ['dashboard takes the machine port', 8080, 'dashboard', 8080],
    ['dashboard falls back to the catalogue port', null, 'dashboard', 80],
    ['live ignores the machine port', 8080, 'live', 80],
  ])('Kaleido: %s', (_, port, screen, expected) => {
    const row: StoredMachine = {
      preset: 'catalog', catalog_brand: 'Kaleido', catalog_model: 'Network', connection_type: 'tcp',
      giesen_settings: { roasterIp: '192.168.0.77', clientIp: '', port, subnetMask: '255.255.255.0' },
    };
    expect(bridgeTargetFromMachine(row, screen)).toMatchObject({ port: expected, options: { protocol: 'kaleido' } });
  });

  it('lets a Kaleido take every control from 0 to 100 unless the machine says otherwise', () => {
    const row: StoredMachine = { preset: 'catalog', catalog_brand: 'Kaleido', catalog_model: 'Network', connection_type: 'tcp' };
    expect(bridgeTargetFromMachine(row, 'live').controlRanges).toEqual({
      gas: { min: 0, max: 100 }, airflow: { min: 0, max: 100 }, drumSpeed: { min: 0, max: 100 },
    });
    const own = { ...row, drum_settings: { min: 20, max: 90 } };
    expect(bridgeTargetFromMachine(own, 'live').controlRanges!.drumSpeed).toEqual({ min: 20, max: 90 });
  });

  it('sends the Easyster Smart plan, with the enabled extras on the dashboard only', () => {
    const row: StoredMachine = {
      preset: 'easyster-smart', catalog_brand: 'Easyster', catalog_model: 'Smart', connection_type: 'tcp',
      bt_enabled: true, bt_settings: { address: 99 },
      giesen_settings: { roasterIp: '192.168.0.2', clientIp: '', port: 3000, subnetMask: '255.255.255.0' },
      extra_channels: [extra('inlet'), extra('off', { enabled: false })],
    };
    const live = bridgeTargetFromMachine(row, 'live');
    expect(live).toMatchObject({ ip: '192.168.0.2', port: 3000, options: { protocol: 'modbus-tcp', registers: EASYSTER_SMART_READ_PLAN } });
    expect(live.options.registers!.extras).toBeUndefined();
    const dashboard = bridgeTargetFromMachine(row, 'dashboard').options.registers!;
    expect(dashboard).toMatchObject({ ...EASYSTER_SMART_READ_PLAN, extras: [{ key: 'inlet', functionCode: 4, address: 20, scale: 0.1, slaveId: 3 }] });
    expect(EASYSTER_SMART_READ_PLAN).not.toHaveProperty('extras');
  });

  it('sends any other network machine a plan built from its channels', () => {
    expect(bridgeTargetFromMachine(bare, 'dashboard').options).toEqual({
      protocol: 'modbus-tcp', registers: modbusReadPlanFromMachine(bare),
    });
  });
});

describe('controlRangesFromMachine', () => {
  it.each<[string, StoredMachine, object]>([
    ['defaults', {}, DEFAULT_CONTROL_RANGES],
    ['stored ranges', { gas_settings: { min: 10, max: 90 }, air_settings: { min: 0, max: 1000 }, drum_settings: { min: 36, max: 51 } },
      { gas: { min: 10, max: 90 }, airflow: { min: 0, max: 1000 }, drumSpeed: { min: 36, max: 51 } }],
    ['a reversed range is ignored', { air_settings: { min: 60, max: 40 } }, { ...DEFAULT_CONTROL_RANGES, airflow: { min: 80, max: 150 } }],
    ['half a range is ignored', { gas_settings: { min: 5 } }, DEFAULT_CONTROL_RANGES],
  ])('%s', (_, row, expected) => {
    expect(controlRangesFromMachine(row)).toEqual(expected);
  });
});
