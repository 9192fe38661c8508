// The built-in machine presets, the Giesen sub-models and the Easyster Smart network read plan, with the
// look-ups the dialogs use. Values only; what a dialog does with them is the dialog's.
import type { ModbusReadPlan } from '../roaster/bridge-messages';
import type { MachineConnection, MachineParity, PresetValue } from './machine-record';
import { defaultPhidgetSettings, type PhidgetSettings } from '../roaster/phidget/phidget-settings';

export interface PresetChannel {
  slaveId: number;
  functionCode: number;
  address: number;
  dataType: 'int' | 'float';
  scaleFactor: number;
}

export interface PresetControl extends PresetChannel {
  unit: string;
  min: number;
  max: number;
}

export interface PresetNetwork {
  roasterIp: string;
  clientIp: string;
  port: number;
  subnetMask: string;
}

export interface RoasterPreset {
  value: Exclude<PresetValue, 'catalog'>;
  label: string;
  description: string;
  adminOnly?: boolean;
  connectionType: MachineConnection;
  serialType: 'RTU';
  baudRate: number;
  byteSize: number;
  parity: MachineParity;
  stopBits: number;
  samplingInterval: number;
  bt?: PresetChannel;
  et?: PresetChannel;
  gas?: PresetControl;
  air?: PresetControl;
  drum?: PresetControl;
  network?: PresetNetwork;
  phidget?: PhidgetSettings;
  // The Easyster Smart sends this plan to the bridge instead of one built from its channels.
  readPlan?: ModbusReadPlan;
}

const SUBNET = '255.255.255.0';

const line = (stopBits: number) =>
  ({ serialType: 'RTU', baudRate: 9600, byteSize: 8, parity: 'None', stopBits, samplingInterval: 500 }) as const;

const intTenths = (slaveId: number, functionCode: number, address: number): PresetChannel => ({
  slaveId,
  functionCode,
  address,
  dataType: 'int',
  scaleFactor: 0.1,
});

export const EASYSTER_SMART_READ_PLAN: Readonly<ModbusReadPlan> = Object.freeze({
  slaveId: 1,
  bt: { functionCode: 3, address: 3, scale: 0.1, unit: '°C' },
  et: { functionCode: 3, address: 4, scale: 0.1, unit: '°C' },
  burner: { functionCode: 3, address: 2, scale: 1, unit: '%' },
  pressure: { functionCode: 3, address: 5, scale: 0.1, unit: 'Pa' },
  drumSpeed: { functionCode: 3, address: 0, scale: 1, unit: 'Hz' },
  damper: { functionCode: 3, address: 1, scale: 1, unit: '%' },
});

const fromPlan = (role: 'burner' | 'pressure' | 'drumSpeed', unit: string, min: number, max: number): PresetControl => {
  const read = EASYSTER_SMART_READ_PLAN[role]!;
  const { functionCode, address, scale } = read;
  return { slaveId: 1, functionCode, address, dataType: 'int', scaleFactor: scale, unit, min, max };
};

// Giesen BT/ET are read by the bridge's own S7 layout; these rows only keep the dialog's fields filled.
const giesenPlaceholder = (address: number): PresetChannel => ({
  slaveId: 1,
  functionCode: 4,
  address,
  dataType: 'float',
  scaleFactor: 1,
});

export const ROASTER_PRESETS: readonly RoasterPreset[] = [
  {
    value: 'simulation',
    label: '시뮬레이션 (테스트용)',
    description: '실제 로스터 없이 테스트 가능 (가상 데이터)',
    connectionType: 'serial',
    ...line(2),
    bt: { slaveId: 0, functionCode: 0, address: 0, dataType: 'int', scaleFactor: 1 },
    et: { slaveId: 0, functionCode: 0, address: 0, dataType: 'int', scaleFactor: 1 },
  },
  {
    value: 'autonics',
    label: 'Autonics (국산 로스터기)',
    description: '이지스터, 트리니타스, 프로스터 등 국산 로스터기',
    connectionType: 'serial',
    ...line(2),
    bt: intTenths(2, 4, 1000),
    et: intTenths(1, 4, 1000),
  },
  {
    value: 'easyster-smart',
    label: '이지스터 스마트',
    description: '이지스터 스마트 — 네트워크(Modbus-TCP) 연결. USB 시리얼도 지원 (연결 방식에서 선택)',
    connectionType: 'tcp',
    ...line(2),
    bt: intTenths(1, 3, 3),
    et: intTenths(1, 3, 4),
    gas: fromPlan('burner', '%', 0, 100),
    air: fromPlan('pressure', 'Pa', 0, 1000),
    drum: fromPlan('drumSpeed', 'Hz', 0, 100),
    network: { roasterIp: '192.168.0.2', clientIp: '', port: 3000, subnetMask: SUBNET },
    readPlan: EASYSTER_SMART_READ_PLAN,
  },
  {
    value: 'giesen',
    label: 'Giesen (기센)',
    description: '기센 WxA 시리즈 로스터기 (LAN 연결, S7 프로토콜)',
    connectionType: 'tcp',
    ...line(1),
    bt: giesenPlaceholder(1000),
    et: giesenPlaceholder(1001),
    gas: { ...giesenPlaceholder(1002), dataType: 'int', unit: '%', min: 0, max: 100 },
    air: { ...giesenPlaceholder(1003), dataType: 'int', unit: 'Pa', min: 80, max: 150 },
    drum: { ...giesenPlaceholder(1004), dataType: 'int', unit: 'Hz', min: 36, max: 51 },
    network: { roasterIp: '172.30.30.42', clientIp: '172.30.30.30', port: 102, subnetMask: SUBNET },
  },
  {
    value: 'phidget',
    label: 'Phidget (열전대 보드)',
    description: 'Phidget 열전대 보드 - 로스터기에 직접 센서를 붙여 쓰는 방식',
    connectionType: 'phidget',
    ...line(1),
    phidget: defaultPhidgetSettings(),
  },
  {
    value: 'custom',
    label: '직접 설정',
    description: '수동으로 모든 설정을 직접 입력',
    connectionType: 'serial',
    ...line(2),
    bt: intTenths(2, 4, 1000),
    et: intTenths(1, 4, 1000),
  },
];

export function getPresetConfig(value: string): RoasterPreset | undefined {
  return ROASTER_PRESETS.find((p) => p.value === value);
}

export interface PresetOption {
  value: RoasterPreset['value'];
  label: string;
  description: string;
}

export function getFilteredPresets(isAdmin: boolean): PresetOption[] {
  return ROASTER_PRESETS.filter((p) => isAdmin || !p.adminOnly).map(({ value, label, description }) => ({ value, label, description }));
}

export interface GiesenModel {
  key: string;
  label: string;
  roasterIp: string;
  clientIp: string;
  port: number;
  subnetMask: string;
  air: { min: number; max: number };
  drum: { min: number; max: number };
  era: '2018+' | 'pre-2018';
}

const giesen = (size: number, era: GiesenModel['era'], roasterHost: number, drumMax = 51): GiesenModel => {
  const after = era === '2018+';
  const net = after ? '172.30.30' : '192.168.0';
  return {
    key: `w${size}-${after ? '2018' : 'pre2018'}`,
    label: `W${size}A (2018년 ${after ? '이후' : '이전'})`,
    roasterIp: `${net}.${roasterHost}`,
    clientIp: `${net}.30`,
    port: 102,
    subnetMask: SUBNET,
    air: { min: 80, max: 150 },
    drum: drumMax === 55 ? { min: 35, max: 55 } : { min: 36, max: 51 },
    era,
  };
};

const GIESEN_HOSTS: ReadonlyArray<[size: number, host: number, drumMax?: number]> = [
  [1, 42], [6, 46], [15, 52], [30, 56, 55], [45, 58], [60, 60], [75, 62],
];

export const GIESEN_MODELS: readonly GiesenModel[] = (['2018+', 'pre-2018'] as const).flatMap((era) =>
  GIESEN_HOSTS.map(([size, host, drumMax]) => giesen(size, era, host, drumMax)),
);

export function getGiesenModel(key: string): GiesenModel | undefined {
  return GIESEN_MODELS.find((m) => m.key === key);
}

export function getGiesenModelsByYear(): Record<GiesenModel['era'], GiesenModel[]> {
  return {
    '2018+': GIESEN_MODELS.filter((m) => m.era === '2018+'),
    'pre-2018': GIESEN_MODELS.filter((m) => m.era === 'pre-2018'),
  };
}
