import { describe, expect, it } from 'vitest';

import {
  CATALOG_BRANDS,
  ROASTER_CATALOG,
  getBrandSummaries,
  getCatalogModel,
  getCatalogModels,
  getCatalogTotals,
  translateExtraLabel,
  type CatalogModel,
  type RegisterSpec,
} from './catalog';
import { buildModelGuide, formatChannelAddr } from './model-guide';
import { s7ConfigFromCatalogModel } from './s7-config';

const allModels = ROASTER_CATALOG.flatMap((b) => b.models.map((m) => ({ brand: b.brand, ...m })));

// Renders a row in the notation of the published row table, so the expectations below read like that table.
function where(reg: RegisterSpec): string {
  const tail = `@${reg.address} · ${reg.dataType} · ×${reg.scaleFactor}`;
  if (reg.s7) return `DB${reg.s7.db} · ${tail} (area ${reg.s7.area})`;
  return `slave ${reg.slaveId} · FC${String(reg.functionCode).padStart(2, '0')} · ${tail}`;
}

function link(m: CatalogModel): string {
  if (m.phidgetDevice) return `${m.phidgetDevice.deviceType}, BT channel ${m.phidgetDevice.btChannel}, ET channel ${m.phidgetDevice.etChannel}`;
  if (m.baudRate) return `${m.baudRate} baud, ${m.serialType}, parity ${m.parity}, ${m.stopBits} stop`;
  const address = m.host ? `${m.host}:${m.port}` : `no host; port ${m.port}`;
  return m.rack !== undefined ? `${address}, rack ${m.rack}, slot ${m.slot}` : address;
}

function others(m: CatalogModel): string {
  const parts: string[] = [];
  for (const role of ['gas', 'air', 'drum'] as const) {
    const reg = m[role];
    if (reg) parts.push(`${role}: ${where(reg)}`);
  }
  for (const e of m.extraChannels ?? []) parts.push(`${e.key} "${e.label}" [${e.unit || 'no unit'}]: ${where(e)}`);
  return parts.join('; ') || '—';
}

function row(brand: string, key: string): string[] {
  const m = getCatalogModel(brand, key);
  if (!m) throw new Error(`${brand} / ${key} is missing`);
  return [
    `${m.protocol}, ${m.supported ? 'supported' : 'not supported'}`,
    link(m),
    m.bt ? where(m.bt) : '—',
    m.et ? where(m.et) : '—',
    others(m),
  ];
}

describe('catalogue totals', () => {
  it('counts 89 brands, 249 models, 196 supported and 53 in preparation', () => {
    expect(getCatalogTotals()).toEqual({ brands: 89, models: 249, supported: 196, preparing: 53 });
    expect(CATALOG_BRANDS).toHaveLength(89);
    expect(new Set(CATALOG_BRANDS).size).toBe(89);
  });

  it('has the protocol and support counts of the row list', () => {
    const counts: Record<string, number> = {};
    for (const m of allModels) {
      const k = `${m.protocol} ${m.supported ? 'yes' : 'no'}`;
      counts[k] = (counts[k] ?? 0) + 1;
    }
    expect(counts).toEqual({
      'modbus-rtu yes': 94,
      'modbus-tcp yes': 49,
      's7 yes': 34,
      's7 no': 2,
      'modbus-ascii yes': 11,
      'phidget yes': 7,
      'kaleido yes': 1,
      'proprietary no': 43,
      'websocket no': 4,
      'mqtt no': 3,
      'modbus-udp no': 1,
    });
  });

  it('gives BT and ET to every Modbus and S7 row except the one whose maker has published no map yet', () => {
    const registerRows = allModels.filter((m) => /^(modbus|s7)/.test(m.protocol));
    expect(registerRows).toHaveLength(191);
    const without = registerRows.filter((m) => !m.bt || !m.et).map((m) => `${m.brand} / ${m.model}`);
    expect(without).toEqual(['Twino / Ozstar']);
    expect(allModels.filter((m) => !/^(modbus|s7)/.test(m.protocol) && (m.bt || m.et))).toEqual([]);
  });

  it('keeps every row consistent with its protocol', () => {
    const connection = { 'modbus-rtu': 'serial', 'modbus-ascii': 'serial', proprietary: 'serial', phidget: 'phidget' };
    for (const m of allModels) {
      const where = `${m.brand} / ${m.model}`;
      expect(m.connectionType, where).toBe(connection[m.protocol as keyof typeof connection] ?? 'tcp');
      const serial = m.protocol === 'modbus-rtu' || m.protocol === 'modbus-ascii';
      expect(m.baudRate !== undefined, where).toBe(serial);
      if (serial) expect(m.serialType, where).toBe(m.protocol === 'modbus-rtu' ? 'RTU' : 'ASCII');
      if (m.protocol === 's7') expect([m.rack, m.bt?.slaveId, m.bt?.functionCode], where).toEqual([0, 0, 0]);
      expect((m.extraChannels ?? []).length, where).toBeLessThanOrEqual(5);
      const keys = (m.extraChannels ?? []).map((e) => e.key);
      expect(new Set(keys).size, where).toBe(keys.length);
    }
    expect(allModels.filter((m) => m.extraChannels?.length)).toHaveLength(83);
    expect(new Set(allModels.filter((m) => m.baudRate).map((m) => m.baudRate))).toEqual(
      new Set([2400, 9600, 19200, 38400, 57800, 115200]),
    );
  });

  it('keeps model keys unique within each brand', () => {
    for (const b of ROASTER_CATALOG) expect(new Set(b.models.map((m) => m.model)).size, b.brand).toBe(b.models.length);
  });
});

describe('telling rows', () => {
  it.each([
    ['Ambex', 'YM', 'modbus-rtu, supported', '38400 baud, RTU, parity None, 1 stop', 'slave 1 · FC03 · @360 · float · ×1', 'slave 1 · FC03 · @440 · float · ×1', '—'],
    ['Berto', 'Autonics_Control', 'modbus-rtu, supported', '9600 baud, RTU, parity None, 2 stop', 'slave 1 · FC04 · @1000 · int · ×0.1', 'slave 2 · FC04 · @1000 · int · ×0.1',
      'drumTemp "드럼온도" [°C]: slave 3 · FC04 · @1000 · int · ×0.1; inletTemp "흡기온도" [°C]: slave 1 · FC03 · @1 · int · ×1'],
    ['BellaTW', 'EVO', 'modbus-rtu, supported', '9600 baud, RTU, parity Odd, 1 stop', 'slave 1 · FC03 · @138 · int · ×0.1', 'slave 2 · FC03 · @138 · int · ×0.1', '—'],
    ['Coffee-Tech', 'FZ94', 'modbus-rtu, supported', '19200 baud, RTU, parity None, 2 stop', 'slave 11 · FC03 · @0 · int · ×0.1', 'slave 13 · FC03 · @0 · int · ×0.1',
      'drumTemp "드럼온도" [°C]: slave 12 · FC03 · @0 · int · ×0.1'],
    ['Mill City Roasters', 'Digital_Control_Panel_1000_C', 'modbus-rtu, supported', '19200 baud, RTU, parity None, 2 stop', 'slave 1 · FC03 · @4098 · int · ×0.1',
      'slave 1 · FC03 · @4096 · int · ×0.1',
      'inletTemp "흡기온도" [°C]: slave 1 · FC03 · @4099 · int · ×0.1; drumTemp "드럼온도" [°C]: slave 1 · FC03 · @4101 · int · ×0.01; gasSetpoint "화력 설정값" [%]: slave 1 · FC03 · @4201 · int · ×0.1'],
    ['Mill City Roasters', 'Phidget_&_Delta_controls_(port_on_the_right)_C', 'modbus-rtu, supported', '19200 baud, RTU, parity None, 2 stop', 'slave 0 · FC03 · @0 · int · ×1',
      'slave 5 · FC03 · @18176 · int · ×0.1', 'inletTemp "흡기온도" [°C]: slave 2 · FC03 · @4097 · int · ×0.1'],
    ['Daetgen', 'DR', 'modbus-ascii, supported', '9600 baud, ASCII, parity Even, 1 stop', 'slave 4 · FC03 · @18176 · int · ×0.1', 'slave 3 · FC03 · @18176 · int · ×0.1', '—'],
    ['Opp', 'MR', 'modbus-ascii, supported', '2400 baud, ASCII, parity None, 1 stop', 'slave 2 · FC03 · @18176 · int · ×0.1', 'slave 1 · FC03 · @18176 · int · ×0.1', '—'],
    ['BeanGo Cube', 'X', 'modbus-tcp, supported', '192.168.0.1:502', 'slave 1 · FC03 · @0 · int · ×0.1', 'slave 1 · FC03 · @1 · int · ×0.1',
      'gas: slave 1 · FC03 · @5 · int · ×1; air: slave 1 · FC03 · @4 · int · ×1; drum: slave 1 · FC03 · @6 · int · ×1'],
    ['Atilla', "GOLD_plus_7''_II", 'modbus-tcp, supported', '192.168.0.20:502', 'slave 1 · FC03 · @0 · float · ×1', 'slave 1 · FC03 · @2 · float · ×1',
      'extra1 "추가센서 1" [no unit]: slave 1 · FC03 · @4 · float · ×1; extra2 "추가센서 2" [no unit]: slave 1 · FC03 · @6 · float · ×1; extra3 "추가센서 3" [no unit]: slave 1 · FC03 · @8 · float · ×0.1'],
    ['Easyster', 'Smart', 'modbus-tcp, supported', '192.168.0.2:3000', 'slave 1 · FC03 · @3 · int · ×0.1', 'slave 1 · FC03 · @4 · int · ×0.1',
      'gas: slave 1 · FC03 · @2 · int · ×1; air: slave 1 · FC03 · @5 · int · ×0.1; drum: slave 1 · FC03 · @0 · int · ×1'],
    ['Coffed', 'SR5_automatic', 'modbus-tcp, supported', '10.0.0.100:502', 'slave 1 · FC03 · @0 · int · ×0.01', 'slave 1 · FC03 · @10 · int · ×0.01', '—'],
    ['Sweet Coffee Italia', 'Gemma_26-30IND', 'modbus-tcp, supported', '192.168.103.200:502', 'slave 255 · FC03 · @5004 · float · ×1', 'slave 255 · FC03 · @5000 · float · ×1',
      'inletTemp "흡기온도" [°C]: slave 255 · FC03 · @5006 · float · ×1; power "전력" [kW]: slave 255 · FC03 · @5002 · float · ×1'],
    ['Sivetz', 'SRM', 'modbus-tcp, supported', '10.0.0.10:502', 'slave 1 · FC04 · @28674 · float · ×1', 'slave 1 · FC04 · @28676 · float · ×1',
      'gas: slave 1 · FC04 · @249 · int · ×1; inletTemp "흡기온도" [°C]: slave 1 · FC04 · @28672 · float · ×1'],
    ['Cogen', 'Series_C', 'modbus-tcp, supported', '192.168.1.42:502', 'slave 1 · FC04 · @0 · float · ×1', 'slave 1 · FC04 · @2 · float · ×1',
      'air: slave 1 · FC03 · @114 · float · ×1; pressure "풍량/압력" [Pa]: slave 1 · FC03 · @114 · float · ×1'],
    ['TRINITAS', 'T7_gas', 'modbus-rtu, supported', '9600 baud, RTU, parity None, 1 stop', 'slave 3 · FC03 · @1 · int · ×1', 'slave 3 · FC03 · @0 · int · ×1',
      'extra1 "추가센서 1" [no unit]: slave 3 · FC03 · @2 · int · ×0.1; gas "가스" [%]: slave 3 · FC03 · @3 · int · ×0.1'],
    ['Giesen', 'W15A', 's7, supported', '172.30.30.50:102, rack 0, slot 0', 'DB3 · @116 · float · ×1 (area 6)', 'DB3 · @112 · float · ×1 (area 6)', '—'],
    ['Giesen', 'WxA', 's7, supported', '192.168.2.180:102, rack 0, slot 0', 'DB2 · @38 · int · ×1 (area 6)', 'DB2 · @36 · int · ×1 (area 6)', '—'],
    ['Bühler', 'RM_60-240', 's7, supported', '192.168.1.10:102, rack 0, slot 1', 'DB84 · @8 · float · ×1 (area 6)', 'DB1630 · @346 · float · ×1 (area 6)',
      'inletTemp "흡기온도" [°C]: DB84 · @100 · float · ×1 (area 6); pressure "내부압력" [mbar]: DB1652 · @40 · float · ×1 (area 6)'],
    ['Petroncini', 'TT_Traditional', 's7, not supported', '192.168.100.1:102, rack 0, slot 1', 'DB0 · @40 · int · ×1 (area 3)', 'DB0 · @42 · int · ×1 (area 3)', '—'],
    ['Phidget', 'VINT_TMP1101_2xTC', 'phidget, supported', 'TMP1101, BT channel 0, ET channel 1', '—', '—', '—'],
    ['Phidget', 'USB_1048_Databridge_2xTC', 'phidget, supported', 'Phidget1048, BT channel 0, ET channel 1', '—', '—', '—'],
    ['Kaleido', 'Network', 'kaleido, supported', 'no host; port 80', '—', '—', '—'],
    ['Probat', 'P_Series_III', 'websocket, not supported', '127.0.0.1:80', '—', '—', '—'],
    ['Neuhaus Neotec', 'RFB', 'modbus-udp, not supported', '192.168.111.99:502', 'slave 1 · FC04 · @2 · int · ×0.1', 'slave 1 · FC04 · @1 · int · ×0.1',
      'extra1 "추가센서 1" [no unit]: slave 1 · FC04 · @3 · int · ×0.1'],
  ])('%s / %s', (brand, key, ...expected) => {
    expect(row(brand, key)).toEqual(expected);
  });

  it('leaves a proprietary row with nothing but its identity', () => {
    expect(getCatalogModel('Aillio', 'Bullet_R1')).toEqual({
      model: 'Bullet_R1',
      label: 'Aillio Bullet R1',
      protocol: 'proprietary',
      connectionType: 'serial',
      supported: false,
    });
  });

  it('gives the Digital Control Panel C and F variants identical maps, the F one in °F', () => {
    const maps = (m?: CatalogModel) => m && { bt: m.bt, et: m.et, extraChannels: m.extraChannels };
    for (const size of ['1000', '1200']) {
      const c = getCatalogModel('Mill City Roasters', `Digital_Control_Panel_${size}_C`);
      const f = getCatalogModel('Mill City Roasters', `Digital_Control_Panel_${size}_F`);
      expect(maps(f)).toEqual(maps(c));
      expect([c?.temperatureUnit, f?.temperatureUnit]).toEqual([undefined, 'F']);
    }
  });

  it('names the slave-0 placeholder registers the row list describes', () => {
    const placeholders = allModels
      .flatMap((m) => (['bt', 'et'] as const).filter((r) => m[r]?.slaveId === 0 && !m[r]?.s7).map((r) => `${m.brand} / ${m.model} ${r}`))
      .sort();
    expect(placeholders).toEqual([
      'Mill City Roasters / Phidget_&_Delta_controls_(port_on_the_right)_C bt',
      'Mill City Roasters / Phidget_&_Delta_controls_(port_on_the_right)_F bt',
      'Primo / Xr et',
      'Probat / Probatone et',
      'Rolltech / EL et',
      'Santoker / 1xPXR et',
      'US Roaster Corp / RTU et',
      'VNT / PID et',
    ]);
  });
});

describe('look-ups', () => {
  it.each([
    ['Giesen', 'W15A', true],
    ['giesen', 'W15A', false],
    ['Giesen', 'w15a', false],
    ['iRm Series', 'Omron_PLC', true],
    ['IRm Series', 'Omron_PLC', false],
    ['Atilla', "GOLD_plus_7''_II", true],
    ['Mill City Roasters', 'Phidget_&_Delta_controls_(port_on_the_back)', true],
    ['Coffed', 'SR3_manual_delta+_EBM-Papst', true],
    ['Giesen', 'WxA+_IR_Env', true],
    ['Nobody', 'X', false],
  ])('getCatalogModel(%j, %j) finds a model: %s', (brand, key, found) => {
    const m = getCatalogModel(brand, key);
    expect(m !== undefined).toBe(found);
    if (m) expect(m.model).toBe(key);
  });

  it('answers an unknown brand with an empty model list', () => {
    expect(getCatalogModels('Nobody')).toEqual([]);
    expect(getCatalogModels('Giesen')).toHaveLength(22);
  });

  it('keeps the brand drop-down in catalogue order and sorts summaries by name', () => {
    expect(CATALOG_BRANDS.slice(0, 4)).toEqual(['Aillio', 'Ambex', 'Arc', 'Atilla']);
    expect(CATALOG_BRANDS.at(-1)).toBe('Yoshan');
    const summaries = getBrandSummaries();
    const names = summaries.map((s) => s.brand);
    expect(names.indexOf('iRm Series')).toBeGreaterThan(names.indexOf('IMF'));
    expect(names.indexOf('iRm Series')).toBeLessThan(names.indexOf('Joper'));
    expect(summaries.find((s) => s.brand === 'Kaleido')).toEqual({
      brand: 'Kaleido', modelCount: 2, supportedCount: 1, allSupported: false, anySupported: true,
    });
    expect(summaries.find((s) => s.brand === 'Aillio')).toMatchObject({ allSupported: false, anySupported: false });
    expect(summaries.find((s) => s.brand === 'Giesen')).toMatchObject({ modelCount: 22, allSupported: true });
  });

  it.each([
    ['화력 설정값', 'en', 'Heat Setpoint'],
    ['화력 설정값', 'ko', '화력 설정값'],
    ['추가센서 3', 'en', 'Additional Sensor 3'],
    ['풍량/압력', 'en', 'Airflow/Pressure'],
    ['추가센서 6', 'en', '추가센서 6'],
    ['toString', 'en', 'toString'],
    ['Custom', 'en', 'Custom'],
  ])('translateExtraLabel(%j, %s) = %j', (label, locale, expected) => {
    expect(translateExtraLabel(label, locale)).toBe(expected);
  });
});

describe('S7 read plan', () => {
  it('reads DB, offset, type and scale for BT, ET and the S7 extras', () => {
    const model = getCatalogModel('Bühler', 'RM_60-240')!;
    expect(s7ConfigFromCatalogModel(model)).toEqual({
      rack: 0,
      slot: 1,
      bt: { db: 84, start: 8, dataType: 'real', scale: 1 },
      et: { db: 1630, start: 346, dataType: 'real', scale: 1 },
      extras: [
        { key: 'inletTemp', db: 84, start: 100, dataType: 'real', scale: 1 },
        { key: 'pressure', db: 1652, start: 40, dataType: 'real', scale: 1 },
      ],
    });
  });

  it('leaves out what has no S7 location and defaults rack and slot', () => {
    const modbus = getCatalogModel('Berto', 'Autonics_Control')!;
    expect(s7ConfigFromCatalogModel(modbus)).toEqual({ rack: 0, slot: 2, extras: [] });
    expect(s7ConfigFromCatalogModel(getCatalogModel('Giesen', 'WxA')!).bt).toEqual({ db: 2, start: 38, dataType: 'int', scale: 1 });
  });
});

describe('model guide', () => {
  const roles = { gas: 'Gas', air: 'Air', drum: 'Drum' };

  it('lists BT, ET, the roles and the translated extras in that order', () => {
    const guide = buildModelGuide('Sivetz', 'SRM', roles, 'en')!;
    expect(guide.channels.map((c) => [c.key, c.roleKey, c.rawLabel, c.unit])).toEqual([
      ['bt', 'bt', undefined, undefined],
      ['et', 'et', undefined, undefined],
      ['gas', undefined, 'Gas', '%'],
      ['inletTemp', undefined, 'Intake Temp', '°C'],
    ]);
    expect(guide.extraChannels.map((c) => c.key)).toEqual(['gas', 'inletTemp']);
    expect(guide).toMatchObject({ needsBridge: true, isS7: false, isPhidgetStyle: false, host: '10.0.0.10', port: 502 });
    expect(guide.specRows).toEqual([
      { labelKey: 'protocol', value: 'modbus-tcp' },
      { labelKey: 'ip', value: '10.0.0.10' },
      { labelKey: 'port', value: '502' },
    ]);
  });

  it('gives a serial model its line settings with thousands separators', () => {
    const guide = buildModelGuide('Ambex', 'YM', roles, 'ko')!;
    expect(guide.specRows).toEqual([
      { labelKey: 'protocol', value: 'modbus-rtu' },
      { labelKey: 'baud', value: '38,400' },
      { labelKey: 'serialType', value: 'RTU' },
      { labelKey: 'dataBits', value: '8' },
      { labelKey: 'stopBits', value: '1' },
      { labelKey: 'parity', value: 'None' },
    ]);
    expect(guide.channels).toHaveLength(2);
    expect(guide.extraChannels).toEqual([]);
    expect(guide.needsBridge).toBe(false);
  });

  it('gives an S7 model rack, slot and DB numbers', () => {
    const guide = buildModelGuide('Giesen', 'W15A', roles, 'ko')!;
    expect(guide.isS7).toBe(true);
    expect(guide.specRows.map((r) => r.labelKey)).toEqual(['protocol', 'ip', 'port', 'rack', 'slot']);
    expect(guide.channels[0].db).toBe(3);
    expect(formatChannelAddr(guide.channels[0], 'DB')).toBe('DB3 · @116 · FLOAT · ×1');
  });

  it.each([
    ['Aillio', 'Bullet_R1', true],
    ['Phidget', 'VINT_TMP1101_2xTC', false],
    ['ROEST', '100', false],
    ['Kaleido', 'Network', false],
  ])('has no channels for %s / %s (Phidget-style advice: %s)', (brand, key, phidgetStyle) => {
    const guide = buildModelGuide(brand, key, roles, 'ko')!;
    expect(guide.channels).toEqual([]);
    expect(guide.isPhidgetStyle).toBe(phidgetStyle);
  });

  it('answers an unknown model with nothing', () => {
    expect(buildModelGuide('Giesen', 'W99', roles, 'ko')).toBeNull();
  });

  it('writes a Modbus channel address with a two-digit function code', () => {
    const guide = buildModelGuide('Daetgen', 'DR', roles, 'ko')!;
    expect(formatChannelAddr(guide.channels[0], 'DB')).toBe('Slave 4 · FC03 · @18176 · INT · ×0.1');
  });
});
