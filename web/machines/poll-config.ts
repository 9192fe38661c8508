// A saved machine as the serial poll plan SimpleSerial runs. Rows of both dialogs' shapes give the same plan
// for the same roaster.
import { getCatalogModel } from '../roaster/catalog';
import type { ChannelRead } from '../roaster/modbus-frame';
import type { PollConfig } from '../roaster/modbus-poller';
import { isPresent, type ChannelRole, type ChannelSettings, type StoredMachine } from './machine-record';

type PollRole = 'bt' | 'et' | 'gas' | 'airflow' | 'drumSpeed';

const POLL_ROLES: ReadonlyArray<[ChannelRole, PollRole]> = [
  ['bt', 'bt'], ['et', 'et'], ['gas', 'gas'], ['air', 'airflow'], ['drum', 'drumSpeed'],
];

// A slave of 0 is a catalogue placeholder and never a real serial device.
const DEFAULT_SLAVE: Record<ChannelRole, number> = { bt: 2, et: 1, air: 1, drum: 1, gas: 1 };
const DEFAULT_ADDRESS: Record<ChannelRole, number> = { bt: 1000, et: 1000, air: 0, drum: 0, gas: 0 };

const fcDigits = (method: string | undefined) => /^FC(\d+)$/i.exec(method ?? '')?.[1];

export function serialFunctionCode(settings: ChannelSettings): number {
  if (isPresent(settings.functionCode)) return settings.functionCode;
  const digits = fcDigits(settings.readMethod);
  if (digits) return Number(digits);
  return settings.readMethod === 'holding' || settings.readMethod === 'holdingRegister' ? 3 : 4;
}

export function serialScale(settings: ChannelSettings): number {
  if (isPresent(settings.scaleFactor)) return settings.scaleFactor;
  if (settings.decimals === 1) return 0.1;
  if (settings.decimals === 2) return 0.01;
  return 1;
}

export function channelReadOf(role: ChannelRole, settings: ChannelSettings | null | undefined): ChannelRead {
  const s = settings ?? {};
  const read: ChannelRead = {
    slaveId: isPresent(s.slaveId) && s.slaveId !== 0 ? s.slaveId : DEFAULT_SLAVE[role],
    functionCode: serialFunctionCode(s),
    address: isPresent(s.address) ? s.address : DEFAULT_ADDRESS[role],
    dataType: s.dataType === 'float' ? 'float' : 'int',
    scaleFactor: serialScale(s),
  };
  if (s.byteOrder === 'ABCD' || s.byteOrder === 'CDAB' || s.byteOrder === 'BADC' || s.byteOrder === 'DCBA') {
    read.byteOrder = s.byteOrder;
  }
  return read;
}

// The machine's unit says what its controller reports; rows saved before the dialog took the unit from a °F
// catalogue model still say "C", so the model counts too.
export function reportsFahrenheit(row: StoredMachine): boolean {
  if (row.temp_unit === 'F') return true;
  const model = row.catalog_brand && row.catalog_model ? getCatalogModel(row.catalog_brand, row.catalog_model) : undefined;
  return model?.temperatureUnit === 'F';
}

export function pollConfigFromMachine(row: StoredMachine): PollConfig {
  const config: PollConfig = {
    baudRate: row.baud_rate ?? 9600,
    dataBits: row.byte_size ?? 8,
    stopBits: row.stop_bits ?? 2,
    parity: (row.parity ?? 'None').toLowerCase() as PollConfig['parity'],
    serialType: row.serial_type === 'ASCII' ? 'ASCII' : 'RTU',
    samplingInterval: row.sampling_interval ?? 500,
  };
  if (row.serial_port) config.portName = row.serial_port;
  if (reportsFahrenheit(row)) config.temperatureUnit = 'F';
  for (const [role, pollRole] of POLL_ROLES) {
    if (row[`${role}_enabled`]) config[pollRole] = channelReadOf(role, row[`${role}_settings`]);
  }
  return config;
}

export interface PortTrialForm {
  baudRate?: number;
  stopBits?: number;
  parity?: string;
  bt: { slaveId?: number; readMethod?: string; address?: number; scaleFactor?: number };
}

// The plan a browser port is tried with the moment it is chosen: BT only, once a second.
export function portTrialConfig(form: PortTrialForm): PollConfig {
  const { bt } = form;
  return {
    baudRate: form.baudRate ?? 9600,
    dataBits: 8,
    stopBits: form.stopBits ?? 2,
    parity: (form.parity ?? 'None').toLowerCase() as PollConfig['parity'],
    samplingInterval: 1000,
    bt: {
      slaveId: bt.slaveId ?? 2,
      functionCode: serialFunctionCode({ readMethod: bt.readMethod }),
      address: bt.address ?? 1000,
      dataType: 'int',
      scaleFactor: bt.scaleFactor ?? 0.1,
    },
  };
}
