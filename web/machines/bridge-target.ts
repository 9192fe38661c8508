// A saved network machine as the bridge target: address (with the screens' fallbacks), protocol and read plan
// (the Easyster Smart's own plan, a catalogue S7 plan with the machine's extra channels, Kaleido, or a Modbus
// plan built from the channels) and control ranges. Connecting is bridge-connect-flow's job.
import type { ModbusExtraRead, ModbusReadPlan, ModbusRoleRead } from '../roaster/bridge-messages';
import { defaultControlRanges, type ControlRanges } from '../roaster/bridge-controls';
import type { BridgeScreen, NetworkRoasterTarget } from '../roaster/bridge-connect-flow';
import { getCatalogModel, type CatalogModel } from '../roaster/catalog';
import type { ByteOrder } from '../roaster/modbus-frame';
import { s7ConfigFromCatalogModel, type S7Config } from '../roaster/s7-config';
import { isPresent, type ChannelSettings, type MachineExtraChannel, type StoredMachine } from './machine-record';
import { reportsFahrenheit } from './poll-config';
import { EASYSTER_SMART_READ_PLAN } from './presets';

const fcDigits = (method: string | undefined) => /^FC(\d+)$/i.exec(method ?? '')?.[1];

export function bridgeFunctionCode(settings: ChannelSettings): number {
  if (isPresent(settings.functionCode)) return settings.functionCode;
  const digits = fcDigits(settings.readMethod);
  if (digits) return Number(digits);
  return settings.readMethod === 'input' ? 4 : 3;
}

export function bridgeScale(settings: ChannelSettings): number {
  if (isPresent(settings.scaleFactor) && settings.scaleFactor > 0) return settings.scaleFactor;
  const byDecimals: Record<number, number> = { 3: 0.001, 2: 0.01, 1: 0.1 };
  return byDecimals[settings.decimals ?? -1] ?? 1;
}

const ROLE_NAMES = [['bt', 'bt'], ['et', 'et'], ['gas', 'burner'], ['air', 'pressure'], ['drum', 'drumSpeed']] as const;

const enabledExtras = (row: StoredMachine): MachineExtraChannel[] =>
  (row.extra_channels ?? []).filter((c) => c.enabled !== false);

const BYTE_ORDERS: readonly string[] = ['ABCD', 'CDAB', 'BADC', 'DCBA'];

// The register's type as the read plan names it; a plain signed word says nothing beyond `int`.
export function registerType(
  settings: Pick<ChannelSettings, 'dataType' | 'encoding' | 'byteOrder'>,
): Pick<ModbusRoleRead, 'dataType' | 'encoding' | 'byteOrder'> {
  const type: Pick<ModbusRoleRead, 'dataType' | 'encoding' | 'byteOrder'> = {
    dataType: settings.dataType === 'float' ? 'float' : 'int',
  };
  if (settings.encoding === 'int32' || settings.encoding === 'bcd') type.encoding = settings.encoding;
  if (settings.byteOrder && BYTE_ORDERS.includes(settings.byteOrder)) type.byteOrder = settings.byteOrder as ByteOrder;
  return type;
}

const modbusExtras = (row: StoredMachine): ModbusExtraRead[] =>
  enabledExtras(row).map((c) => ({
    key: c.key,
    functionCode: c.functionCode,
    address: c.address,
    scale: c.scaleFactor,
    slaveId: c.slaveId,
    ...registerType(c),
  }));

export function modbusReadPlanFromMachine(row: StoredMachine): ModbusReadPlan {
  // A stored 0 is sent as it is; only a missing slave falls back.
  const slaveOf = (s: ChannelSettings | null | undefined) => (isPresent(s?.slaveId) ? s.slaveId : 1);
  const plan: ModbusReadPlan = { slaveId: slaveOf(row.bt_settings) };
  for (const [role, name] of ROLE_NAMES) {
    const settings = row[`${role}_settings`];
    if (!row[`${role}_enabled`] || !settings || !isPresent(settings.address)) continue;
    const read: ModbusRoleRead = {
      functionCode: bridgeFunctionCode(settings),
      address: settings.address,
      scale: bridgeScale(settings),
      slaveId: slaveOf(settings),
      ...registerType(settings),
    };
    plan[name] = read;
  }
  plan.extras = modbusExtras(row);
  return plan;
}

function easysterPlan(row: StoredMachine, screen: BridgeScreen): ModbusReadPlan {
  const plan = structuredClone(EASYSTER_SMART_READ_PLAN) as ModbusReadPlan;
  if (screen === 'dashboard') {
    const extras = modbusExtras(row);
    if (extras.length > 0) plan.extras = extras;
  }
  return plan;
}

// The catalogue's S7 layout, with the machine's own extra channels in place of the catalogue's when any of
// them has an S7 location.
export function s7PlanFromMachine(row: StoredMachine, model: CatalogModel): S7Config {
  const config = s7ConfigFromCatalogModel(model);
  const extras = enabledExtras(row)
    .filter((c) => c.s7)
    .map((c) => ({
      key: c.key,
      db: c.s7!.db,
      start: c.address,
      dataType: c.dataType === 'float' ? ('real' as const) : ('int' as const),
      scale: c.scaleFactor,
    }));
  if (extras.length > 0) config.extras = extras;
  return config;
}

// A Kaleido takes every setting as 0–100.
const KALEIDO_RANGES: ControlRanges = {
  gas: { min: 0, max: 100 },
  airflow: { min: 0, max: 100 },
  drumSpeed: { min: 0, max: 100 },
};

export function controlRangesFromMachine(row: StoredMachine, defaults: ControlRanges = defaultControlRanges()): ControlRanges {
  const ranges = structuredClone(defaults);
  const pairs = [['gas', row.gas_settings], ['airflow', row.air_settings], ['drumSpeed', row.drum_settings]] as const;
  for (const [control, s] of pairs) {
    if (isPresent(s?.min) && isPresent(s?.max) && s.min <= s.max) ranges[control] = { min: s.min, max: s.max };
  }
  return ranges;
}

function address(row: StoredMachine, screen: BridgeScreen, model: CatalogModel | undefined) {
  const s7Like = row.preset === 'giesen' || model?.protocol === 's7';
  const net = row.giesen_settings;
  if (screen === 'live') return { ip: net?.roasterIp || '192.168.0.1', port: net?.port || 102 };
  return { ip: net?.roasterIp || (s7Like ? '172.30.30.105' : '192.168.0.2'), port: net?.port || (s7Like ? 102 : 502) };
}

function kaleidoPort(row: StoredMachine, screen: BridgeScreen, model: CatalogModel): number {
  const own = screen === 'dashboard' ? row.giesen_settings?.port : undefined;
  return own || model.port || 80;
}

export function bridgeTargetFromMachine(row: StoredMachine, screen: BridgeScreen): NetworkRoasterTarget {
  const model = row.catalog_brand && row.catalog_model ? getCatalogModel(row.catalog_brand, row.catalog_model) : undefined;
  const base = {
    ...address(row, screen, model),
    controlRanges: controlRangesFromMachine(row),
    ...(row.catalog_brand ? { brand: row.catalog_brand } : {}),
    ...(row.catalog_model ? { model: row.catalog_model } : {}),
    ...(reportsFahrenheit(row) ? { temperatureUnit: 'F' as const } : {}),
  };
  if (row.preset === 'giesen') return { ...base, options: {} };
  if (model?.protocol === 's7') return { ...base, options: { protocol: 's7', s7Config: s7PlanFromMachine(row, model) } };
  if (model?.protocol === 'kaleido') {
    const controlRanges = controlRangesFromMachine(row, KALEIDO_RANGES);
    return { ...base, controlRanges, port: kaleidoPort(row, screen, model), options: { protocol: 'kaleido' } };
  }
  const registers = row.preset === 'easyster-smart' ? easysterPlan(row, screen) : modbusReadPlanFromMachine(row);
  return { ...base, options: { protocol: 'modbus-tcp', registers } };
}
