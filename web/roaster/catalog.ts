// The built-in roaster catalogue: every brand and model, its link defaults and register map, and the pure
// look-ups over it. The table itself lives in catalog-data.json, which roaster-sim reads too; guides and S7
// read plans are built in their own modules.
import catalogData from './catalog-data.json';
import type { ByteOrder } from './modbus-frame';

export type CatalogProtocol =
  | 'modbus-rtu'
  | 'modbus-ascii'
  | 'modbus-tcp'
  | 'modbus-udp'
  | 's7'
  | 'phidget'
  | 'websocket'
  | 'mqtt'
  | 'kaleido'
  | 'proprietary';

export type ConnectionType = 'serial' | 'tcp' | 'phidget';
export type RegisterDataType = 'int' | 'float';
export type RegisterEncoding = 'bcd' | 'int32';

export interface S7Location {
  area: number;
  db: number;
}

export interface RegisterSpec {
  slaveId: number;
  functionCode: number;
  address: number;
  scaleFactor: number;
  dataType: RegisterDataType;
  // Present where a controller packs a value differently from a plain word or float (network rows only).
  encoding?: RegisterEncoding;
  // Two-register values whose low word comes first say so; absent means high word first.
  byteOrder?: ByteOrder;
  s7?: S7Location;
}

export interface ExtraChannel extends RegisterSpec {
  key: string;
  label: string;
  unit: string;
}

export interface PhidgetDevice {
  // Absent where the maker's documentation does not name the board.
  deviceType?: 'TMP1101' | 'TMP1200' | 'Phidget1048';
  btChannel: number;
  etChannel: number;
}

export interface CatalogModel {
  model: string;
  label: string;
  protocol: CatalogProtocol;
  connectionType: ConnectionType;
  supported: boolean;
  baudRate?: number;
  serialType?: 'RTU' | 'ASCII';
  parity?: 'None' | 'Odd' | 'Even';
  stopBits?: number;
  // Only where the controller needs 7 data bits; 8 otherwise.
  dataBits?: number;
  host?: string;
  port?: number;
  rack?: number;
  slot?: number;
  phidgetDevice?: PhidgetDevice;
  // Only for controllers that report in °F; their readings are converted to °C where they are read.
  temperatureUnit?: 'F';
  bt?: RegisterSpec;
  et?: RegisterSpec;
  gas?: RegisterSpec;
  air?: RegisterSpec;
  drum?: RegisterSpec;
  extraChannels?: ExtraChannel[];
}

export interface CatalogBrand {
  brand: string;
  models: CatalogModel[];
}

export const ROASTER_CATALOG: readonly CatalogBrand[] = catalogData as CatalogBrand[];

export const CATALOG_BRANDS: readonly string[] = ROASTER_CATALOG.map((b) => b.brand);

export function getCatalogModels(brand: string): CatalogModel[] {
  return ROASTER_CATALOG.find((b) => b.brand === brand)?.models ?? [];
}

export function getCatalogModel(brand: string, model: string): CatalogModel | undefined {
  return getCatalogModels(brand).find((m) => m.model === model);
}

const NEEDS_REGISTER_MAP: ReadonlySet<CatalogProtocol> = new Set(['modbus-rtu', 'modbus-ascii', 'modbus-tcp', 's7']);

// A supported model the page can actually read: a Modbus or S7 row also needs its BT and ET registers (Twino/Ozstar
// has none in any source yet and is offered as not ready).
export function isConnectable(model: CatalogModel): boolean {
  if (!model.supported) return false;
  return !NEEDS_REGISTER_MAP.has(model.protocol) || (!!model.bt && !!model.et);
}

export interface BrandSummary {
  brand: string;
  modelCount: number;
  supportedCount: number;
  allSupported: boolean;
  anySupported: boolean;
}

export function getBrandSummaries(): BrandSummary[] {
  const collator = new Intl.Collator();
  return ROASTER_CATALOG.map(({ brand, models }) => {
    const supportedCount = models.filter((m) => m.supported).length;
    return {
      brand,
      modelCount: models.length,
      supportedCount,
      allSupported: supportedCount === models.length,
      anySupported: supportedCount > 0,
    };
  }).sort((a, b) => collator.compare(a.brand, b.brand));
}

export interface CatalogTotals {
  brands: number;
  models: number;
  supported: number;
  preparing: number;
}

export function getCatalogTotals(): CatalogTotals {
  const all = ROASTER_CATALOG.flatMap((b) => b.models);
  const supported = all.filter((m) => m.supported).length;
  return { brands: ROASTER_CATALOG.length, models: all.length, supported, preparing: all.length - supported };
}

const ENGLISH_EXTRA_LABELS: Readonly<Record<string, string>> = {
  흡기온도: 'Intake Temp',
  배기온도: 'Exhaust Temp',
  드럼온도: 'Drum Temp',
  드럼속도: 'Drum Speed',
  내부압력: 'Internal Pressure',
  풍량: 'Airflow',
  '풍량/압력': 'Airflow/Pressure',
  가스: 'Gas',
  '가스/버너': 'Gas/Burner',
  화력설정: 'Heat Setpoint',
  '화력 설정값': 'Heat Setpoint',
  전력: 'Power',
};

export function translateExtraLabel(label: string, locale: string): string {
  if (locale !== 'en') return label;
  const numbered = /^추가센서 ([1-5])$/.exec(label);
  if (numbered) return `Additional Sensor ${numbered[1]}`;
  return Object.hasOwn(ENGLISH_EXTRA_LABELS, label) ? ENGLISH_EXTRA_LABELS[label] : label;
}
