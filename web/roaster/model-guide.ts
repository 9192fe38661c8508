// The per-model connection guide: which channels a catalogue model offers and where they live, and the link
// settings as display rows. Screens supply the translated role labels and replace the protocol placeholder.
import {
  getCatalogModel,
  translateExtraLabel,
  type CatalogModel,
  type CatalogProtocol,
  type ConnectionType,
  type RegisterDataType,
  type RegisterSpec,
} from './catalog';

export const PROTOCOL_DISPLAY_NAMES: Readonly<Record<CatalogProtocol, { ko: string; en: string }>> = {
  'modbus-tcp': { ko: 'Modbus-TCP', en: 'Modbus-TCP' },
  'modbus-rtu': { ko: 'Modbus-RTU', en: 'Modbus-RTU' },
  'modbus-ascii': { ko: 'Modbus-ASCII', en: 'Modbus-ASCII' },
  'modbus-udp': { ko: 'Modbus-UDP', en: 'Modbus-UDP' },
  s7: { ko: 'Siemens S7', en: 'Siemens S7' },
  websocket: { ko: 'WebSocket', en: 'WebSocket' },
  kaleido: { ko: 'Kaleido (WebSocket)', en: 'Kaleido (WebSocket)' },
  mqtt: { ko: 'MQTT', en: 'MQTT' },
  phidget: { ko: 'Phidget', en: 'Phidget' },
  proprietary: { ko: '제조사 독자 프로토콜', en: 'Proprietary protocol' },
};

export interface RoleLabels {
  gas: string;
  air: string;
  drum: string;
}

export interface GuideChannel {
  key: string;
  roleKey?: 'bt' | 'et';
  rawLabel?: string;
  unit?: string;
  slaveId: number;
  functionCode: number;
  address: number;
  scaleFactor: number;
  dataType: RegisterDataType;
  db?: number;
}

export interface SpecRow {
  labelKey: 'protocol' | 'ip' | 'port' | 'rack' | 'slot' | 'baud' | 'serialType' | 'dataBits' | 'stopBits' | 'parity';
  value: string;
}

export interface ModelGuide {
  brand: string;
  model: string;
  label: string;
  supported: boolean;
  connectionType: ConnectionType;
  protocol: CatalogProtocol;
  host?: string;
  port?: number;
  baudRate?: number;
  serialType?: string;
  parity?: string;
  stopBits?: number;
  isS7: boolean;
  needsBridge: boolean;
  isPhidgetStyle: boolean;
  channels: GuideChannel[];
  extraChannels: GuideChannel[];
  specRows: SpecRow[];
}

function guideChannel(key: string, reg: RegisterSpec, extra: Partial<GuideChannel>): GuideChannel {
  const channel: GuideChannel = {
    key,
    ...extra,
    slaveId: reg.slaveId,
    functionCode: reg.functionCode,
    address: reg.address,
    scaleFactor: reg.scaleFactor,
    dataType: reg.dataType,
  };
  if (reg.s7) channel.db = reg.s7.db;
  return channel;
}

function channelsOf(model: CatalogModel, roles: RoleLabels, locale: string): GuideChannel[] {
  const channels: GuideChannel[] = [];
  if (model.bt) channels.push(guideChannel('bt', model.bt, { roleKey: 'bt' }));
  if (model.et) channels.push(guideChannel('et', model.et, { roleKey: 'et' }));
  if (model.gas) channels.push(guideChannel('gas', model.gas, { rawLabel: roles.gas, unit: '%' }));
  if (model.air) channels.push(guideChannel('air', model.air, { rawLabel: roles.air, unit: '' }));
  if (model.drum) channels.push(guideChannel('drum', model.drum, { rawLabel: roles.drum, unit: '' }));
  for (const extra of model.extraChannels ?? []) {
    channels.push(
      guideChannel(extra.key, extra, { rawLabel: translateExtraLabel(extra.label, locale), unit: extra.unit }),
    );
  }
  return channels;
}

function specRowsOf(model: CatalogModel): SpecRow[] {
  const rows: SpecRow[] = [{ labelKey: 'protocol', value: model.protocol }];
  const add = (labelKey: SpecRow['labelKey'], value: string | number | undefined) => {
    if (value !== undefined) rows.push({ labelKey, value: String(value) });
  };
  if (model.connectionType === 'tcp') {
    add('ip', model.host);
    add('port', model.port);
    if (model.protocol === 's7') {
      add('rack', model.rack ?? 0);
      add('slot', model.slot ?? 0);
    }
    return rows;
  }
  add('baud', model.baudRate?.toLocaleString('en-US'));
  add('serialType', model.serialType);
  add('dataBits', model.dataBits ?? 8);
  add('stopBits', model.stopBits);
  add('parity', model.parity);
  return rows;
}

export function buildModelGuide(brand: string, modelKey: string, roles: RoleLabels, locale: string): ModelGuide | null {
  const model = getCatalogModel(brand, modelKey);
  if (!model) return null;
  const channels = channelsOf(model, roles, locale);
  return {
    brand,
    model: model.model,
    label: model.label,
    supported: model.supported,
    connectionType: model.connectionType,
    protocol: model.protocol,
    host: model.host,
    port: model.port,
    baudRate: model.baudRate,
    serialType: model.serialType,
    parity: model.parity,
    stopBits: model.stopBits,
    isS7: model.protocol === 's7',
    needsBridge: model.supported && model.connectionType === 'tcp',
    isPhidgetStyle: !model.supported && model.protocol === 'proprietary' && model.connectionType === 'serial',
    channels,
    extraChannels: channels.filter((c) => c.roleKey === undefined),
    specRows: specRowsOf(model),
  };
}

export function formatChannelAddr(channel: GuideChannel, dbLabel: string): string {
  const tail = [`@${channel.address}`, channel.dataType.toUpperCase(), `×${channel.scaleFactor}`];
  if (channel.db !== undefined) return [`${dbLabel}${channel.db}`, ...tail].join(' · ');
  const fc = `FC${String(channel.functionCode).padStart(2, '0')}`;
  return [`Slave ${channel.slaveId}`, fc, ...tail].join(' · ');
}
