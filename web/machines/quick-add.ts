// The row the live screen's quick-add dialog writes for a preset, in the quick-add settings shape (numeric
// function code and scale factor), and its name rule.
import type { ChannelSettings, MachineParity, MachineRowInput, PresetValue } from './machine-record';
import { defaultPhidgetSettings, type PhidgetSettings } from '../roaster/phidget/phidget-settings';
import { getPresetConfig, type PresetChannel, type PresetControl, type RoasterPreset } from './presets';
import type { MachineTexts } from './machine-texts';

export interface QuickAddRegister {
  slaveId: number;
  functionCode: number;
  address: number;
}

export interface QuickAddInput {
  name: string;
  preset: RoasterPreset['value'];
  serialPort?: string | null;
  // Only the `custom` preset takes these.
  custom?: { baudRate: number; parity: MachineParity; stopBits: number; bt: QuickAddRegister; et: QuickAddRegister };
  phidget?: {
    serverAddress?: string;
    serverPort?: number;
    samplingInterval?: number;
    deviceType?: PhidgetSettings['bt']['deviceType'];
    thermocoupleType?: PhidgetSettings['bt']['thermocoupleType'];
    btChannel?: number;
    etChannel?: number;
  };
}

// The quick-add row leaves out what it does not set, so the service's column defaults apply.
export type QuickAddRow = Partial<MachineRowInput> & Pick<MachineRowInput, 'name' | 'preset'>;

const normalised = (name: string) => name.trim().toLowerCase();

export function quickAddNameProblem(texts: MachineTexts, name: string, otherNames: readonly string[]): string | null {
  if (!name.trim()) return texts.nameRequired;
  return otherNames.some((n) => normalised(n) === normalised(name)) ? texts.nameTaken : null;
}

const settingsOf = ({ slaveId, functionCode, address, dataType, scaleFactor }: PresetChannel): ChannelSettings => ({
  slaveId, functionCode, address, dataType, scaleFactor,
});
const controlOf = (c: PresetControl): ChannelSettings => ({ ...settingsOf(c), min: c.min, max: c.max });

function simulationRow(name: string): QuickAddRow {
  return {
    name, preset: 'simulation', temp_unit: 'C', connection_type: 'serial', serial_type: 'RTU', baud_rate: 9600,
    byte_size: 8, parity: 'None', stop_bits: 2, sampling_interval: 500,
    bt_enabled: true, bt_unit: 'C', bt_settings: null, et_enabled: true, et_unit: 'C', et_settings: null,
    gas_enabled: false, gas_unit: '%', gas_settings: null,
  };
}

function phidgetRow(input: QuickAddInput): QuickAddRow {
  const base = defaultPhidgetSettings();
  const p = input.phidget ?? {};
  const interval = p.samplingInterval ?? base.samplingInterval;
  const channel = (role: 'bt' | 'et', chosen: number | undefined) => ({
    ...base[role],
    channel: chosen ?? base[role].channel,
    deviceType: p.deviceType ?? base[role].deviceType,
    thermocoupleType: p.thermocoupleType ?? base[role].thermocoupleType,
  });
  const bt = channel('bt', p.btChannel);
  const et = channel('et', p.etChannel);
  const read = (slaveId: number): ChannelSettings => ({ slaveId, functionCode: 4, address: 0, dataType: 'int', scaleFactor: 1 });
  return {
    name: input.name, preset: 'phidget', temp_unit: 'C', connection_type: 'phidget', serial_type: 'RTU', baud_rate: 9600,
    byte_size: 8, parity: 'None', stop_bits: 1, sampling_interval: interval,
    bt_enabled: true, bt_unit: 'C', bt_settings: read(bt.channel), et_enabled: true, et_unit: 'C', et_settings: read(et.channel),
    phidget_settings: {
      serverAddress: p.serverAddress ?? base.serverAddress, serverPort: p.serverPort ?? base.serverPort,
      samplingInterval: interval, bt, et,
    },
  };
}

function presetRow(input: QuickAddInput, preset: RoasterPreset): QuickAddRow {
  const custom = preset.value === 'custom' ? input.custom : undefined;
  const register = (own: PresetChannel, chosen: QuickAddRegister | undefined) => settingsOf({ ...own, ...chosen });
  const row: QuickAddRow = {
    name: input.name, preset: preset.value, temp_unit: 'C', connection_type: preset.connectionType,
    serial_type: preset.serialType, baud_rate: custom?.baudRate ?? preset.baudRate, byte_size: preset.byteSize,
    parity: custom?.parity ?? preset.parity, stop_bits: custom?.stopBits ?? preset.stopBits,
    sampling_interval: preset.samplingInterval,
    bt_enabled: true, bt_unit: 'C', bt_settings: register(preset.bt!, custom?.bt),
    et_enabled: true, et_unit: 'C', et_settings: register(preset.et!, custom?.et),
    gas_enabled: !!preset.gas, gas_unit: preset.gas?.unit ?? '%', gas_settings: preset.gas ? controlOf(preset.gas) : null,
  };
  for (const role of ['air', 'drum'] as const) {
    const control = preset[role];
    if (!control) continue;
    Object.assign(row, { [`${role}_enabled`]: true, [`${role}_unit`]: control.unit, [`${role}_settings`]: controlOf(control) });
  }
  if (preset.network) row.giesen_settings = { ...preset.network };
  if (input.serialPort) row.serial_port = input.serialPort;
  return row;
}

export function quickAddRow(input: QuickAddInput): QuickAddRow {
  const name = input.name.trim();
  if (input.preset === 'simulation') return simulationRow(name);
  if (input.preset === 'phidget') return phidgetRow({ ...input, name });
  return presetRow({ ...input, name }, getPresetConfig(input.preset)!);
}

export function quickAddedText(texts: MachineTexts, preset: PresetValue, name: string): string {
  return preset === 'simulation' ? texts.quickAddedSimulation(name) : texts.quickAdded(name);
}
