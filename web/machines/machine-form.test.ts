import { describe, expect, it } from 'vitest';
import {
  addExtraChannel,
  applyPresetToForm,
  canAddExtraChannel,
  chooseBrand,
  chooseGiesenModel,
  chooseModel,
  formFromRow,
  modelNotice,
  modelsForBrand,
  newMachineForm,
  removeExtraChannel,
  rowFromForm,
  type MachineForm,
} from './machine-form';
import { getCatalogModel, getCatalogModels } from '../roaster/catalog';
import { getPresetConfig } from './presets';

const catalogForm = () => chooseModel(chooseBrand(newMachineForm(), 'Bühler'), 'Bühler', 'RM_20_Simatic');

describe('brand and model choice', () => {
  it('starts a new machine from the Autonics preset', () => {
    const form = newMachineForm();
    expect([form.preset, form.connectionType, form.stopBits]).toEqual(['autonics', 'serial', 2]);
    expect(form.channels.bt).toMatchObject({ enabled: true, readMethod: 'FC4', decimals: 1, slaveId: 2, address: 1000 });
    expect(form.channels.gas.enabled).toBe(false);
  });

  it.each([
    ['simulation', 'simulation', 'serial'],
    ['autonics', 'autonics', 'serial'],
    ['Giesen', 'giesen', 'tcp'],
    ['Phidget', 'phidget', 'phidget'],
  ])('brand %s applies the %s preset and drops the catalogue keys', (choice, preset, connection) => {
    const form = chooseBrand(catalogForm(), choice);
    expect([form.preset, form.connectionType, form.catalogBrand, form.catalogModel, form.extraChannels]).toEqual([preset, connection, null, null, []]);
  });

  it('keeps the values for "custom" but drops the catalogue keys', () => {
    const before = catalogForm();
    const form = chooseBrand(before, 'custom');
    expect([form.preset, form.catalogBrand, form.extraChannels, form.channels]).toEqual(['custom', null, [], before.channels]);
  });

  it('sets a catalogue brand without a model, and hides the Giesen and Phidget models', () => {
    expect(chooseBrand(newMachineForm(), 'Besca')).toMatchObject({ preset: 'catalog', catalogBrand: 'Besca', catalogModel: null });
    expect([modelsForBrand('Giesen'), modelsForBrand('Phidget')]).toEqual([[], []]);
    expect(modelsForBrand('Besca')).toEqual(getCatalogModels('Besca'));
  });

  it('fills a network model: host, port 502 when none, empty PC address', () => {
    const form = catalogForm();
    expect(form).toMatchObject({ preset: 'catalog', connectionType: 'tcp', tempUnit: 'C', catalogModel: 'RM_20_Simatic' });
    expect(form.network).toEqual({ roasterIp: '192.168.1.10', port: 102, clientIp: '', subnetMask: '255.255.255.0' });
    expect(form.extraChannels.every((c) => c.enabled === true)).toBe(true);
    const kaleido = chooseModel(chooseBrand(newMachineForm(), 'Kaleido'), 'Kaleido', 'Network');
    expect(kaleido.network).toMatchObject({ roasterIp: '', port: 80 });
  });

  it('fills a serial model: its line, FC from the code, decimals from the scale, slave 0 kept', () => {
    const form = chooseModel(chooseBrand(newMachineForm(), 'Coffee-Tech'), 'Coffee-Tech', 'FZ94');
    const model = getCatalogModel('Coffee-Tech', 'FZ94')!;
    expect(form).toMatchObject({ connectionType: 'serial', baudRate: model.baudRate ?? 9600, stopBits: model.stopBits ?? 1 });
    expect(form.channels.bt).toMatchObject({ enabled: true, readMethod: 'FC3', slaveId: 11, address: 0, decimals: 1 });
    const mill = chooseModel(chooseBrand(newMachineForm(), 'Mill City Roasters'), 'Mill City Roasters', 'Phidget_&_Delta_controls_(port_on_the_right)_C');
    // The placeholder is kept as written but not read: the roaster does not offer that value on the bus.
    expect(mill.channels.bt).toMatchObject({ slaveId: 0, enabled: false });
    expect(mill.channels.et).toMatchObject({ slaveId: 5, enabled: true });
  });

  it('a model switch leaves nothing of the previous model enabled', () => {
    const cube = chooseModel(chooseBrand(newMachineForm(), 'BeanGo Cube'), 'BeanGo Cube', 'X');
    expect([cube.channels.gas.enabled, cube.channels.air.enabled, cube.channels.drum.enabled]).toEqual([true, true, true]);
    const atilla = chooseModel(chooseBrand(cube, 'Atilla'), 'Atilla', "GOLD_plus_7''_II");
    expect([atilla.channels.gas.enabled, atilla.channels.air.enabled, atilla.channels.drum.enabled]).toEqual([false, false, false]);
    expect(atilla.channels.bt).toMatchObject({ dataType: 'float', byteOrder: 'CDAB', address: 0, decimals: 0 });
    expect(atilla.extraChannels.map((c) => c.key)).toEqual(['extra1', 'extra2', 'extra3']);
    const gemma = chooseModel(chooseBrand(atilla, 'Sweet Coffee Italia'), 'Sweet Coffee Italia', 'Gemma_2IND');
    expect(gemma.channels.bt).toMatchObject({ dataType: 'int', encoding: 'int32', byteOrder: 'CDAB' });
    const smart = chooseModel(chooseBrand(gemma, 'Easyster'), 'Easyster', 'Smart');
    expect(smart.extraChannels).toEqual([]);
    // Back to a plain-word model: the word order goes too.
    const plain = chooseModel(chooseBrand(atilla, 'Besca'), 'Besca', 'Bee');
    expect(plain.channels.bt.byteOrder).toBeUndefined();
    expect(rowFromForm({ ...plain, name: 'b' }).bt_settings).not.toHaveProperty('byteOrder');
  });

  it.each([
    ['San Franciscan', 'SF', 'F'],
    ['Diedrich', 'CR', 'F'],
    ['Besca', 'Bee', 'C'],
  ])('%s %s reports °%s', (brand, model, unit) => {
    expect(chooseModel(chooseBrand(newMachineForm(), brand), brand, model).tempUnit).toBe(unit);
  });

  it.each([
    ['Hive Roaster', 'Data_Dome', 'phidget'],
    ['Easyster', 'Smart', 'easyster-smart'],
  ])('%s %s applies the %s preset and keeps the catalogue keys', (brand, model, preset) => {
    const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model);
    expect([form.preset, form.catalogBrand, form.catalogModel]).toEqual([preset, brand, model]);
  });

  it.each([
    ['Bühler', 'RM_20_Simatic', 'bridge-model'],
    ['Besca', 'Bee', 'auto-filled'],
    ['Aillio', 'Bullet_R1', 'not-ready'],
    ['Twino', 'Ozstar', 'not-ready'],
  ])('notice for %s %s', (brand, model, notice) => {
    expect(modelNotice(getCatalogModel(brand, model)!)).toBe(notice);
  });
});

describe('presets and Giesen sub-models in the form', () => {
  it('copies the Easyster Smart control channels and ranges', () => {
    const form = applyPresetToForm(getPresetConfig('easyster-smart')!, newMachineForm());
    expect(form.channels.air).toMatchObject({ enabled: true, unit: 'Pa', readMethod: 'FC3', address: 5, decimals: 1, min: 0, max: 1000 });
    expect(form.channels.drum).toMatchObject({ enabled: true, unit: 'Hz', address: 0, decimals: 0, min: 0, max: 100 });
    expect(form.network).toMatchObject({ roasterIp: '192.168.0.2', port: 3000 });
  });

  it('fills the LAN settings and ranges of a Giesen sub-model', () => {
    const form = chooseGiesenModel(chooseBrand(newMachineForm(), 'Giesen'), 'w30-pre2018');
    expect(form.network).toEqual({ model: 'w30-pre2018', roasterIp: '192.168.0.56', clientIp: '192.168.0.30', port: 102, subnetMask: '255.255.255.0' });
    expect([form.channels.air.min, form.channels.air.max, form.channels.drum.min, form.channels.drum.max]).toEqual([80, 150, 35, 55]);
    expect(rowFromForm({ ...form, name: 'g' }).giesen_settings).toEqual(form.network);
  });
});

describe('rowFromForm', () => {
  it('writes the save defaults for blank fields', () => {
    const blank: MachineForm = { ...newMachineForm(), name: ' Main ', channels: { bt: {}, et: {}, air: {}, drum: {}, gas: {} } };
    const row = rowFromForm(blank);
    expect(row.name).toBe('Main');
    expect([row.bt_settings, row.et_settings]).toEqual([
      { offset: 0, readMethod: 'FC4', decimals: 1, slaveId: 2, address: 1000, dataType: 'int' },
      { offset: 0, readMethod: 'FC4', decimals: 1, slaveId: 2, address: 1000, dataType: 'int' },
    ]);
    expect([row.air_settings?.slaveId, row.drum_settings?.slaveId, row.gas_settings?.slaveId]).toEqual([3, 4, 5]);
    expect([row.air_settings?.address, row.drum_settings?.address, row.gas_settings?.address]).toEqual([1000, 1000, 1000]);
    expect([row.air_unit, row.drum_unit, row.bt_enabled, row.gas_enabled]).toEqual(['%', 'rpm', true, false]);
  });

  it('writes network settings only for network machines and Phidget settings only for the Phidget preset', () => {
    expect([rowFromForm(newMachineForm()).giesen_settings, rowFromForm(newMachineForm()).phidget_settings]).toEqual([null, null]);
    expect(rowFromForm(catalogForm()).giesen_settings).toMatchObject({ roasterIp: '192.168.1.10' });
    expect(rowFromForm(chooseBrand(newMachineForm(), 'Phidget')).phidget_settings).toMatchObject({ serverPort: 8989 });
  });

  it('stores an empty extra-channel list as null', () => {
    expect(rowFromForm(newMachineForm()).extra_channels).toBeNull();
    expect(rowFromForm(addExtraChannel(newMachineForm())).extra_channels).toHaveLength(1);
  });
});

describe('formFromRow', () => {
  const saved = (form: MachineForm) => ({ ...rowFromForm(form), id: 'm1', user_id: 'u1', created_at: '2026-01-01T00:00:00Z' });

  it.each([
    ['a serial catalogue model with BT at register 0', () => chooseModel(chooseBrand(newMachineForm(), 'Coffee-Tech'), 'Coffee-Tech', 'FZ94')],
    ['a network catalogue model', catalogForm],
    ['a Giesen sub-model', () => chooseGiesenModel(chooseBrand(newMachineForm(), 'Giesen'), 'w30-2018')],
    ['a Phidget board', () => chooseBrand(newMachineForm(), 'Phidget')],
    ['hand-made extra channels', () => addExtraChannel(addExtraChannel(newMachineForm()))],
  ])('saves %s unchanged when edited without changes', (_, make) => {
    const row = saved({ ...make(), name: 'Main' });
    expect(rowFromForm(formFromRow(row))).toEqual(rowFromForm({ ...make(), name: 'Main' }));
  });

  it('shows the catalogue model extra channels when the row stores none', () => {
    const row = { ...saved({ ...chooseModel(chooseBrand(newMachineForm(), 'Berto'), 'Berto', 'Autonics_Control'), name: 'B' }), extra_channels: null };
    const model = getCatalogModel('Berto', 'Autonics_Control')!;
    expect(formFromRow(row).extraChannels.map((c) => c.key)).toEqual(model.extraChannels!.map((c) => c.key));
    expect(formFromRow({ ...row, catalog_brand: null, catalog_model: null }).extraChannels).toEqual([]);
  });
});

describe('extra channels', () => {
  it('adds numbered channels up to eight, and again after one is removed', () => {
    let form = newMachineForm();
    for (let i = 0; i < 8; i += 1) form = addExtraChannel(form);
    expect(form.extraChannels.map((c) => c.key)).toEqual(['custom1', 'custom2', 'custom3', 'custom4', 'custom5', 'custom6', 'custom7', 'custom8']);
    expect(form.extraChannels[0]).toEqual({
      key: 'custom1', label: '추가 채널', unit: '°C', slaveId: 1, functionCode: 3, address: 0, scaleFactor: 1, dataType: 'int', enabled: true,
    });
    expect(canAddExtraChannel(form)).toBe(false);
    expect(addExtraChannel(form)).toBe(form);
    form = removeExtraChannel(form, 1);
    expect(canAddExtraChannel(form)).toBe(true);
    expect(addExtraChannel(form).extraChannels.at(-1)!.key).toBe('custom2');
  });
});
