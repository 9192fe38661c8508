// Poll plans for a roaster on a serial line: from a catalogue model (its line settings and register map), or
// from a plain map of two int registers. Pure; connecting with a plan is SimpleSerial's job.
import { ROASTER_CATALOG, type CatalogModel, type RegisterSpec } from './catalog';
import type { ChannelRead } from './modbus-frame';
import type { PollConfig } from './modbus-poller';

export interface SerialModelRef {
  brand: string;
  model: string;
  label: string;
}

const isSerialModbus = (m: CatalogModel) =>
  m.connectionType === 'serial' && (m.protocol === 'modbus-rtu' || m.protocol === 'modbus-ascii') && !!m.bt && !!m.et;

// The catalogue models a serial poll plan can be made from, in catalogue order.
export function serialCatalogModels(): SerialModelRef[] {
  return ROASTER_CATALOG.flatMap((b) =>
    b.models.filter(isSerialModbus).map((m) => ({ brand: b.brand, model: m.model, label: m.label })),
  );
}

// Slave id 0 marks a value the roaster does not offer on the bus.
function channelOf(register: RegisterSpec | undefined): ChannelRead | undefined {
  if (!register || register.slaveId === 0) return undefined;
  const { slaveId, functionCode, address, dataType, scaleFactor, byteOrder } = register;
  return { slaveId, functionCode, address, dataType, scaleFactor, ...(byteOrder ? { byteOrder } : {}) };
}

export interface PlanOverrides {
  portName?: string;
  baudRate?: number;
  samplingInterval?: number;
}

export function pollConfigFromCatalogModel(model: CatalogModel, overrides: PlanOverrides = {}): PollConfig | null {
  if (!isSerialModbus(model)) return null;
  const plan: PollConfig = {
    baudRate: overrides.baudRate ?? model.baudRate ?? 9600,
    dataBits: model.dataBits ?? 8,
    stopBits: model.stopBits ?? 1,
    parity: (model.parity ?? 'None').toLowerCase() as PollConfig['parity'],
    serialType: model.serialType ?? (model.protocol === 'modbus-ascii' ? 'ASCII' : 'RTU'),
    portName: overrides.portName,
    samplingInterval: overrides.samplingInterval,
    bt: channelOf(model.bt),
    et: channelOf(model.et),
    gas: channelOf(model.gas),
    airflow: channelOf(model.air),
    drumSpeed: channelOf(model.drum),
    temperatureUnit: model.temperatureUnit,
  };
  return dropUnset(plan);
}

export interface SimpleIntMap {
  slaveId: number;
  functionCode: number;
  btAddress: number;
  etAddress: number;
  scaleFactor: number;
}

// The common layout of small controllers: BT and ET as tenths of a degree in two holding registers.
export const DEFAULT_SIMPLE_INT_MAP: SimpleIntMap = {
  slaveId: 1,
  functionCode: 3,
  btAddress: 0,
  etAddress: 1,
  scaleFactor: 0.1,
};

export function pollConfigFromSimpleMap(map: SimpleIntMap, overrides: PlanOverrides = {}): PollConfig {
  const read = (address: number): ChannelRead => ({
    slaveId: map.slaveId,
    functionCode: map.functionCode,
    address,
    dataType: 'int',
    scaleFactor: map.scaleFactor,
  });
  return dropUnset({
    baudRate: overrides.baudRate ?? 9600,
    dataBits: 8,
    stopBits: 1,
    parity: 'none',
    portName: overrides.portName,
    samplingInterval: overrides.samplingInterval,
    bt: read(map.btAddress),
    et: read(map.etAddress),
  });
}

// The plan is saved to session storage as JSON; absent keys keep it readable there.
function dropUnset(plan: PollConfig): PollConfig {
  return Object.fromEntries(Object.entries(plan).filter(([, v]) => v !== undefined)) as unknown as PollConfig;
}
