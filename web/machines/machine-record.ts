// A saved roaster machine: the `roaster_machines` row as the cloud hands it out, the two shapes its channel
// settings come in (machine dialog and quick-add dialog), and the in-memory machine the dialogs edit, with the
// defaults a loaded row is completed with. Turning a machine into a data source lives in its own modules.
import type { ExtraChannel as CatalogExtraChannel, RegisterEncoding } from '../roaster/catalog';
import { phidgetSettingsOf, type PhidgetSettings, type StoredPhidgetSettings } from '../roaster/phidget/phidget-settings';

export type PresetValue = 'simulation' | 'autonics' | 'easyster-smart' | 'giesen' | 'phidget' | 'custom' | 'catalog';
export type MachineConnection = 'serial' | 'tcp' | 'phidget';
export type MachineSerialType = 'RTU' | 'ASCII';
export type MachineParity = 'None' | 'Even' | 'Odd';
export type ChannelRole = 'bt' | 'et' | 'air' | 'drum' | 'gas';
export type ControlRole = 'air' | 'drum' | 'gas';

export const CHANNEL_ROLES: readonly ChannelRole[] = ['bt', 'et', 'air', 'drum', 'gas'];
export const CONTROL_ROLES: readonly ControlRole[] = ['air', 'drum', 'gas'];
export const MAX_EXTRA_CHANNELS = 8;

// Both stored shapes in one type: the machine dialog writes readMethod/decimals/offset, the quick-add dialog
// functionCode/scaleFactor. Readers take whichever is there.
export interface ChannelSettings {
  slaveId?: number;
  address?: number;
  dataType?: 'int' | 'float';
  readMethod?: string;
  decimals?: number;
  offset?: number;
  functionCode?: number;
  scaleFactor?: number;
  byteOrder?: string;
  encoding?: RegisterEncoding;
  min?: number;
  max?: number;
}

export interface MachineExtraChannel extends CatalogExtraChannel {
  // Missing counts as enabled.
  enabled?: boolean;
}

export interface NetworkSettings {
  model?: string;
  roasterIp: string;
  clientIp: string;
  port: number | null;
  subnetMask: string;
}

// The writable columns; `id`, `user_id` and `created_at` are the service's.
export interface MachineRowInput {
  name: string;
  preset: PresetValue;
  catalog_brand: string | null;
  catalog_model: string | null;
  extra_channels: MachineExtraChannel[] | null;
  temp_unit: 'C' | 'F';
  connection_type: MachineConnection;
  serial_type: MachineSerialType;
  serial_port: string | null;
  baud_rate: number;
  byte_size: number;
  parity: MachineParity;
  stop_bits: number;
  sampling_interval: number;
  bt_enabled: boolean;
  et_enabled: boolean;
  air_enabled: boolean;
  drum_enabled: boolean;
  gas_enabled: boolean;
  bt_unit: string;
  et_unit: string;
  air_unit: string;
  drum_unit: string;
  gas_unit: string;
  // Older rows and quick-add simulation rows may hold nothing useful here; readers treat {} like null.
  bt_settings: ChannelSettings | null;
  et_settings: ChannelSettings | null;
  air_settings: ChannelSettings | null;
  drum_settings: ChannelSettings | null;
  gas_settings: ChannelSettings | null;
  giesen_settings: NetworkSettings | null;
  phidget_settings: StoredPhidgetSettings | null;
}

export interface MachineRow extends MachineRowInput {
  id: string;
  user_id: string;
  created_at: string;
}

export interface MachineChannel {
  enabled: boolean;
  unit: string;
  offset: number;
  readMethod: string;
  decimals: number;
  slaveId: number;
  address: number;
  dataType: 'int' | 'float';
  scaleFactor?: number;
  byteOrder?: string;
  encoding?: RegisterEncoding;
  min?: number;
  max?: number;
}

// The machine as the dashboard loads it and the machine dialog edits it.
export interface Machine {
  id: string | null;
  name: string;
  preset: PresetValue;
  catalogBrand: string | null;
  catalogModel: string | null;
  extraChannels: MachineExtraChannel[];
  tempUnit: 'C' | 'F';
  connectionType: MachineConnection;
  serialType: MachineSerialType;
  serialPort: string | null;
  baudRate: number;
  byteSize: number;
  parity: MachineParity;
  stopBits: number;
  samplingInterval: number;
  channels: Record<ChannelRole, MachineChannel>;
  network: NetworkSettings;
  phidget: PhidgetSettings;
}

export const DEFAULT_NETWORK: Readonly<NetworkSettings> = Object.freeze({
  roasterIp: '',
  clientIp: '',
  port: null,
  subnetMask: '255.255.255.0',
});

const ROLE_UNITS: Record<ChannelRole, string> = { bt: 'C', et: 'C', air: 'Pa', drum: 'Hz', gas: '%' };

const isTemperature = (role: ChannelRole) => role === 'bt' || role === 'et';

function channelFromRow(row: MachineRowInput, role: ChannelRole): MachineChannel {
  const s: ChannelSettings = row[`${role}_settings`] ?? {};
  const channel: MachineChannel = {
    enabled: row[`${role}_enabled`] ?? isTemperature(role),
    unit: row[`${role}_unit`] ?? ROLE_UNITS[role],
    offset: s.offset ?? 0,
    // A quick-add row names its function code and scale instead; the dialog shows them as such.
    readMethod: s.readMethod ?? (isPresent(s.functionCode) ? `FC${s.functionCode}` : 'holding'),
    decimals: s.decimals ?? (isPresent(s.scaleFactor) ? decimalsFromScale(s.scaleFactor) : isTemperature(role) ? 1 : 0),
    slaveId: s.slaveId ?? 1,
    address: s.address ?? 0,
    dataType: s.dataType ?? 'int',
  };
  if (s.scaleFactor !== undefined) channel.scaleFactor = s.scaleFactor;
  if (s.byteOrder !== undefined) channel.byteOrder = s.byteOrder;
  if (s.encoding !== undefined) channel.encoding = s.encoding;
  if (!isTemperature(role)) {
    if (s.min !== undefined) channel.min = s.min;
    if (s.max !== undefined) channel.max = s.max;
  }
  return channel;
}

// The catalogue lookup comes in so this module stays free of the catalogue table.
export type CatalogExtras = (brand: string, model: string) => CatalogExtraChannel[] | undefined;

export function machineFromRow(row: MachineRow, catalogExtras: CatalogExtras = () => undefined): Machine {
  const stored = row.extra_channels && row.extra_channels.length > 0 ? row.extra_channels : null;
  const fromCatalog =
    !stored && row.catalog_brand && row.catalog_model ? catalogExtras(row.catalog_brand, row.catalog_model) : undefined;
  const machine: Machine = {
    id: row.id,
    name: row.name,
    preset: row.preset ?? 'custom',
    catalogBrand: row.catalog_brand ?? null,
    catalogModel: row.catalog_model ?? null,
    extraChannels: stored ?? fromCatalog?.map((c) => ({ ...c })) ?? [],
    tempUnit: row.temp_unit ?? 'C',
    connectionType: row.connection_type ?? 'serial',
    serialType: row.serial_type ?? 'RTU',
    serialPort: row.serial_port ?? null,
    baudRate: row.baud_rate ?? 9600,
    byteSize: row.byte_size ?? 8,
    parity: row.parity ?? 'None',
    stopBits: row.stop_bits ?? 2,
    samplingInterval: row.sampling_interval ?? 500,
    channels: {
      bt: channelFromRow(row, 'bt'),
      et: channelFromRow(row, 'et'),
      air: channelFromRow(row, 'air'),
      drum: channelFromRow(row, 'drum'),
      gas: channelFromRow(row, 'gas'),
    },
    network: { ...DEFAULT_NETWORK, ...row.giesen_settings },
    phidget: phidgetSettingsOf(row.phidget_settings),
  };
  if (machine.preset === 'phidget') usePhidgetChannels(machine);
  return machine;
}

// A Phidget machine's BT/ET device ids are its board channels, and its interval the board's.
function usePhidgetChannels(machine: Machine): void {
  const { bt, et, samplingInterval } = machine.phidget;
  machine.channels.bt = { ...machine.channels.bt, slaveId: bt.channel, offset: bt.offset };
  machine.channels.et = { ...machine.channels.et, slaveId: et.channel, offset: et.offset };
  machine.samplingInterval = samplingInterval;
}

// Catalogue and dialog decimals for a scale factor: 0.1 shows one decimal, anything that is not a power of
// ten below one shows none.
export function decimalsFromScale(scale: number | undefined): number {
  if (scale === 0.001) return 3;
  if (scale === 0.01) return 2;
  if (scale === 0.1) return 1;
  return 0;
}

export const isPresent = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

// What the source mappings read: a loaded row, or a row about to be written (quick-add rows leave columns out).
export type StoredMachine = Partial<MachineRowInput>;
