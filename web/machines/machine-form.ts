// The machine dialog's form and its pure rules: a new form, applying a preset, choosing a catalogue brand or
// model or a Giesen sub-model, and the row a save writes. Rendering the dialog is left to the screen.
import { getCatalogModel, getCatalogModels, isConnectable, type CatalogModel, type RegisterSpec } from '../roaster/catalog';
import { CHANNEL_ROLES, DEFAULT_NETWORK, decimalsFromScale, type ChannelRole, type ChannelSettings, type Machine, type MachineChannel, type MachineRow, type MachineRowInput, machineFromRow, MAX_EXTRA_CHANNELS } from './machine-record';
import { defaultPhidgetSettings } from '../roaster/phidget/phidget-settings';
import { getGiesenModel, getPresetConfig, type PresetChannel, type PresetControl, type RoasterPreset } from './presets';

// Channel fields may be blank while the user types; a save fills them with the save defaults.
export type MachineForm = Omit<Machine, 'channels'> & { channels: Record<ChannelRole, Partial<MachineChannel>> };

const ROLE_UNITS: Record<ChannelRole, string> = { bt: 'C', et: 'C', air: 'Pa', drum: 'Hz', gas: '%' };

const presetChannel = (read: PresetChannel | PresetControl | undefined, enabled: boolean): Partial<MachineChannel> => {
  if (!read) return { enabled };
  const channel: Partial<MachineChannel> = {
    enabled,
    offset: 0,
    readMethod: `FC${read.functionCode}`,
    decimals: decimalsFromScale(read.scaleFactor),
    slaveId: read.slaveId,
    address: read.address,
    dataType: read.dataType,
  };
  if ('unit' in read) Object.assign(channel, { unit: read.unit, min: read.min, max: read.max });
  return channel;
};

export function applyPresetToForm(preset: RoasterPreset, form: MachineForm): MachineForm {
  const control = (role: 'gas' | 'air' | 'drum') => ({ unit: ROLE_UNITS[role], ...presetChannel(preset[role], !!preset[role]) });
  return {
    ...form,
    preset: preset.value,
    connectionType: preset.connectionType,
    serialType: preset.serialType,
    baudRate: preset.baudRate,
    byteSize: preset.byteSize,
    parity: preset.parity,
    stopBits: preset.stopBits,
    samplingInterval: preset.phidget?.samplingInterval ?? preset.samplingInterval,
    channels: {
      bt: { unit: 'C', ...presetChannel(preset.bt, true) },
      et: { unit: 'C', ...presetChannel(preset.et, true) },
      gas: control('gas'),
      air: control('air'),
      drum: control('drum'),
    },
    network: preset.network ? { ...preset.network } : { ...DEFAULT_NETWORK },
    phidget: preset.phidget ? structuredClone(preset.phidget) : form.phidget,
  };
}

const presetForm = (value: string, form: MachineForm) => applyPresetToForm(getPresetConfig(value)!, form);

// A new machine starts from the Autonics preset.
export function newMachineForm(): MachineForm {
  const blank: MachineForm = {
    id: null,
    name: '',
    preset: 'autonics',
    catalogBrand: null,
    catalogModel: null,
    extraChannels: [],
    tempUnit: 'C',
    connectionType: 'serial',
    serialType: 'RTU',
    serialPort: null,
    baudRate: 9600,
    byteSize: 8,
    parity: 'None',
    stopBits: 2,
    samplingInterval: 500,
    channels: { bt: {}, et: {}, air: {}, drum: {}, gas: {} },
    network: { ...DEFAULT_NETWORK },
    phidget: defaultPhidgetSettings(),
  };
  return presetForm('autonics', blank);
}

const clearCatalog = (form: MachineForm): MachineForm => ({ ...form, catalogBrand: null, catalogModel: null, extraChannels: [] });

// The brand select: the three preset options, or a catalogue brand.
export function chooseBrand(form: MachineForm, choice: string): MachineForm {
  if (choice === 'simulation' || choice === 'autonics') return clearCatalog(presetForm(choice, form));
  if (choice === 'custom') return { ...clearCatalog(form), preset: 'custom' };
  if (choice === 'Giesen') return clearCatalog(presetForm('giesen', form));
  if (choice === 'Phidget') return clearCatalog(presetForm('phidget', form));
  return { ...form, preset: 'catalog', catalogBrand: choice, catalogModel: null, extraChannels: [] };
}

// Giesen and Phidget are chosen as presets, so their catalogue models are not offered.
export function modelsForBrand(brand: string): CatalogModel[] {
  return brand === 'Giesen' || brand === 'Phidget' ? [] : getCatalogModels(brand);
}

export type ModelNotice = 'bridge-model' | 'auto-filled' | 'not-ready';

export function modelNotice(model: CatalogModel): ModelNotice {
  if (!isConnectable(model)) return 'not-ready';
  return model.protocol === 's7' ? 'bridge-model' : 'auto-filled';
}

// A role takes only the model's register: what another model left behind (its type, word order, range) goes.
const catalogChannel = (reg: RegisterSpec, unit: string): Partial<MachineChannel> => ({
  enabled: true,
  unit,
  offset: 0,
  readMethod: `FC${reg.functionCode || 3}`,
  slaveId: reg.slaveId ?? 1,
  address: reg.address ?? 0,
  dataType: reg.dataType ?? 'int',
  decimals: decimalsFromScale(reg.scaleFactor),
  ...(reg.encoding ? { encoding: reg.encoding } : {}),
  ...(reg.byteOrder ? { byteOrder: reg.byteOrder } : {}),
});

function applyCatalogModel(form: MachineForm, brand: string, model: CatalogModel): MachineForm {
  const roles: Array<[ChannelRole, RegisterSpec | undefined]> = [
    ['bt', model.bt], ['et', model.et], ['gas', model.gas], ['air', model.air], ['drum', model.drum],
  ];
  // Roles the model has not got are switched off, so no stale read slows the poll cycle.
  const channels = { ...form.channels };
  for (const [role, reg] of roles) {
    const unit = role === 'bt' || role === 'et' ? 'C' : ROLE_UNITS[role];
    channels[role] = reg ? catalogChannel(reg, unit) : { ...form.channels[role], enabled: false };
    // A Modbus slave 0 stands for a value the roaster does not offer on the bus: kept as written, not read.
    if (reg && reg.slaveId === 0 && model.protocol !== 's7') channels[role] = { ...channels[role], enabled: false };
  }
  const next: MachineForm = {
    ...form,
    preset: 'catalog',
    catalogBrand: brand,
    catalogModel: model.model,
    connectionType: model.connectionType,
    tempUnit: model.temperatureUnit ?? 'C',
    channels,
    extraChannels: (model.extraChannels ?? []).map((c) => ({ ...c, enabled: true })),
  };
  if (model.connectionType === 'tcp') {
    next.network = { roasterIp: model.host ?? '', port: model.port ?? 502, clientIp: '', subnetMask: '255.255.255.0' };
  } else {
    // The six 7-bit controllers would not answer on 8 data bits.
    Object.assign(next, {
      serialType: model.serialType ?? (model.protocol === 'modbus-ascii' ? 'ASCII' : 'RTU'),
      baudRate: model.baudRate ?? 9600,
      parity: model.parity ?? 'None',
      stopBits: model.stopBits ?? 1,
      byteSize: model.dataBits ?? 8,
    });
  }
  return next;
}

export function chooseModel(form: MachineForm, brand: string, modelKey: string): MachineForm {
  const model = getCatalogModel(brand, modelKey);
  if (!model) return form;
  const keep = (next: MachineForm) => ({
    ...next,
    catalogBrand: brand,
    catalogModel: model.model,
    extraChannels: (model.extraChannels ?? []).map((c) => ({ ...c, enabled: true })),
  });
  if (model.protocol === 'phidget') return keep(presetForm('phidget', form));
  if (brand === 'Easyster' && model.model === 'Smart') return keep(presetForm('easyster-smart', form));
  return applyCatalogModel(form, brand, model);
}

export function chooseGiesenModel(form: MachineForm, key: string): MachineForm {
  const model = getGiesenModel(key);
  if (!model) return form;
  const { roasterIp, clientIp, port, subnetMask, air, drum } = model;
  return {
    ...form,
    network: { model: key, roasterIp, clientIp, port, subnetMask },
    channels: { ...form.channels, air: { ...form.channels.air, ...air }, drum: { ...form.channels.drum, ...drum } },
  };
}

// What a save writes when a field is blank.
const SAVE_DEFAULTS: Record<ChannelRole, { slaveId: number; address: number }> = {
  bt: { slaveId: 2, address: 1000 },
  et: { slaveId: 2, address: 1000 },
  air: { slaveId: 3, address: 1000 },
  drum: { slaveId: 4, address: 1000 },
  gas: { slaveId: 5, address: 1000 },
};
const SAVE_UNITS: Record<ChannelRole, string> = { bt: 'C', et: 'C', air: '%', drum: 'rpm', gas: '%' };

function settingsFromChannel(role: ChannelRole, c: Partial<MachineChannel>): ChannelSettings {
  const temperature = role === 'bt' || role === 'et';
  const settings: ChannelSettings = {
    offset: c.offset ?? 0,
    readMethod: c.readMethod ?? (temperature ? 'FC4' : 'FC3'),
    decimals: c.decimals ?? (temperature ? 1 : 0),
    slaveId: c.slaveId ?? SAVE_DEFAULTS[role].slaveId,
    address: c.address ?? SAVE_DEFAULTS[role].address,
    dataType: c.dataType ?? 'int',
  };
  if (c.scaleFactor !== undefined) settings.scaleFactor = c.scaleFactor;
  if (c.byteOrder !== undefined) settings.byteOrder = c.byteOrder;
  if (c.encoding !== undefined) settings.encoding = c.encoding;
  if (!temperature && c.min !== undefined) settings.min = c.min;
  if (!temperature && c.max !== undefined) settings.max = c.max;
  return settings;
}

// A Phidget machine's BT/ET device ids and offsets are its board channels', as a load reads them back.
function phidgetChannel(form: MachineForm, role: ChannelRole): Partial<MachineChannel> {
  const channel = form.channels[role];
  if (form.preset !== 'phidget' || (role !== 'bt' && role !== 'et')) return channel;
  const board = form.phidget[role];
  return { ...channel, slaveId: board.channel, offset: board.offset };
}

// The row the machine dialog inserts or updates.
export function rowFromForm(form: MachineForm): MachineRowInput {
  const row = {
    name: form.name.trim(),
    preset: form.preset ?? 'autonics',
    catalog_brand: form.catalogBrand,
    catalog_model: form.catalogModel,
    extra_channels: form.extraChannels.length > 0 ? form.extraChannels : null,
    temp_unit: form.tempUnit,
    connection_type: form.connectionType,
    serial_type: form.serialType,
    serial_port: form.serialPort,
    baud_rate: form.baudRate,
    byte_size: form.byteSize,
    parity: form.parity,
    stop_bits: form.stopBits,
    sampling_interval: form.preset === 'phidget' ? form.phidget.samplingInterval : form.samplingInterval,
    giesen_settings: form.connectionType === 'tcp' ? { ...form.network } : null,
    phidget_settings: form.preset === 'phidget' ? form.phidget : null,
  } as MachineRowInput;
  for (const role of CHANNEL_ROLES) {
    const channel = phidgetChannel(form, role);
    row[`${role}_enabled`] = channel.enabled ?? (role === 'bt' || role === 'et');
    row[`${role}_unit`] = channel.unit ?? SAVE_UNITS[role];
    row[`${role}_settings`] = settingsFromChannel(role, channel);
  }
  return row;
}

// Extra channels added by hand.
export function addExtraChannel(form: MachineForm): MachineForm {
  if (!canAddExtraChannel(form)) return form;
  const used = new Set(form.extraChannels.map((c) => c.key));
  let n = 1;
  while (used.has(`custom${n}`)) n += 1;
  const channel = {
    key: `custom${n}`, label: '추가 채널', unit: '°C', slaveId: 1, functionCode: 3, address: 0, scaleFactor: 1,
    dataType: 'int' as const, enabled: true,
  };
  return { ...form, extraChannels: [...form.extraChannels, channel] };
}

export function removeExtraChannel(form: MachineForm, index: number): MachineForm {
  return { ...form, extraChannels: form.extraChannels.filter((_, i) => i !== index) };
}

export const canAddExtraChannel = (form: MachineForm) => form.extraChannels.length < MAX_EXTRA_CHANNELS;

// Editing starts from the loaded machine; a catalogue machine saved without extra channels shows its model's.
export function formFromRow(row: MachineRow): MachineForm {
  return machineFromRow(row, (brand, model) => getCatalogModel(brand, model)?.extraChannels);
}
