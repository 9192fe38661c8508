import { describe, expect, it } from 'vitest';
import { GIESEN_MODELS, getFilteredPresets, getGiesenModel, getGiesenModelsByYear, getPresetConfig, ROASTER_PRESETS } from './presets';

const read = (r?: { slaveId: number; functionCode: number; address: number; dataType: string; scaleFactor: number }) =>
  r && `${r.slaveId}/FC${r.functionCode}/@${r.address}/${r.dataType}/x${r.scaleFactor}`;

describe('presets', () => {
  it.each([
    ['simulation', '시뮬레이션 (테스트용)', 'serial', 2, '0/FC0/@0/int/x1', '0/FC0/@0/int/x1', false],
    ['autonics', 'Autonics (국산 로스터기)', 'serial', 2, '2/FC4/@1000/int/x0.1', '1/FC4/@1000/int/x0.1', false],
    ['easyster-smart', '이지스터 스마트', 'tcp', 2, '1/FC3/@3/int/x0.1', '1/FC3/@4/int/x0.1', true],
    ['giesen', 'Giesen (기센)', 'tcp', 1, '1/FC4/@1000/float/x1', '1/FC4/@1001/float/x1', true],
    ['phidget', 'Phidget (열전대 보드)', 'phidget', 1, undefined, undefined, false],
    ['custom', '직접 설정', 'serial', 2, '2/FC4/@1000/int/x0.1', '1/FC4/@1000/int/x0.1', false],
  ])('%s', (value, label, connection, stopBits, bt, et, hasGas) => {
    const p = getPresetConfig(value)!;
    expect([p.label, p.connectionType, p.stopBits, read(p.bt), read(p.et), !!p.gas]).toEqual([label, connection, stopBits, bt, et, hasGas]);
    expect([p.serialType, p.baudRate, p.byteSize, p.parity, p.samplingInterval]).toEqual(['RTU', 9600, 8, 'None', 500]);
  });

  it('gives the network presets their addresses and control ranges', () => {
    const easy = getPresetConfig('easyster-smart')!;
    expect(easy.network).toEqual({ roasterIp: '192.168.0.2', clientIp: '', port: 3000, subnetMask: '255.255.255.0' });
    expect([easy.gas, easy.air, easy.drum].map((c) => [c!.functionCode, c!.address, c!.unit, c!.min, c!.max])).toEqual([
      [3, 2, '%', 0, 100], [3, 5, 'Pa', 0, 1000], [3, 0, 'Hz', 0, 100],
    ]);
    const giesen = getPresetConfig('giesen')!;
    expect(giesen.network).toEqual({ roasterIp: '172.30.30.42', clientIp: '172.30.30.30', port: 102, subnetMask: '255.255.255.0' });
    expect([giesen.gas, giesen.air, giesen.drum].map((c) => [c!.slaveId, c!.functionCode, c!.address, c!.unit, c!.min, c!.max])).toEqual([
      [1, 4, 1002, '%', 0, 100], [1, 4, 1003, 'Pa', 80, 150], [1, 4, 1004, 'Hz', 36, 51],
    ]);
    expect(getPresetConfig('phidget')!.phidget).toMatchObject({
      serverAddress: '127.0.0.1', serverPort: 8989, samplingInterval: 500,
      bt: { channel: 0, hubId: 0, deviceType: 'TMP1101', thermocoupleType: 'K', unit: 'C', offset: 0 },
      et: { channel: 1 },
    });
  });

  it('sends the Easyster Smart read plan as given', () => {
    const plan = getPresetConfig('easyster-smart')!.readPlan!;
    expect(plan).toEqual({
      slaveId: 1,
      bt: { functionCode: 3, address: 3, scale: 0.1, unit: '°C' },
      et: { functionCode: 3, address: 4, scale: 0.1, unit: '°C' },
      burner: { functionCode: 3, address: 2, scale: 1, unit: '%' },
      pressure: { functionCode: 3, address: 5, scale: 0.1, unit: 'Pa' },
      drumSpeed: { functionCode: 3, address: 0, scale: 1, unit: 'Hz' },
      damper: { functionCode: 3, address: 1, scale: 1, unit: '%' },
    });
  });

  it('offers every preset to everyone with its description, and nothing for an unknown value', () => {
    expect(getFilteredPresets(false)).toEqual(getFilteredPresets(true));
    expect(getFilteredPresets(false).map((p) => [p.value, p.description])).toEqual([
      ['simulation', '실제 로스터 없이 테스트 가능 (가상 데이터)'],
      ['autonics', '이지스터, 트리니타스, 프로스터 등 국산 로스터기'],
      ['easyster-smart', '이지스터 스마트 — 네트워크(Modbus-TCP) 연결. USB 시리얼도 지원 (연결 방식에서 선택)'],
      ['giesen', '기센 WxA 시리즈 로스터기 (LAN 연결, S7 프로토콜)'],
      ['phidget', 'Phidget 열전대 보드 - 로스터기에 직접 센서를 붙여 쓰는 방식'],
      ['custom', '수동으로 모든 설정을 직접 입력'],
    ]);
    expect(getPresetConfig('catalog')).toBeUndefined();
    expect(ROASTER_PRESETS.every((p) => !p.adminOnly)).toBe(true);
  });
});

describe('Giesen sub-models', () => {
  it.each([
    ['w1-2018', 'W1A (2018년 이후)', '172.30.30.42', '172.30.30.30', [36, 51]],
    ['w6-2018', 'W6A (2018년 이후)', '172.30.30.46', '172.30.30.30', [36, 51]],
    ['w15-2018', 'W15A (2018년 이후)', '172.30.30.52', '172.30.30.30', [36, 51]],
    ['w30-2018', 'W30A (2018년 이후)', '172.30.30.56', '172.30.30.30', [35, 55]],
    ['w45-2018', 'W45A (2018년 이후)', '172.30.30.58', '172.30.30.30', [36, 51]],
    ['w60-2018', 'W60A (2018년 이후)', '172.30.30.60', '172.30.30.30', [36, 51]],
    ['w75-2018', 'W75A (2018년 이후)', '172.30.30.62', '172.30.30.30', [36, 51]],
    ['w1-pre2018', 'W1A (2018년 이전)', '192.168.0.42', '192.168.0.30', [36, 51]],
    ['w6-pre2018', 'W6A (2018년 이전)', '192.168.0.46', '192.168.0.30', [36, 51]],
    ['w15-pre2018', 'W15A (2018년 이전)', '192.168.0.52', '192.168.0.30', [36, 51]],
    ['w30-pre2018', 'W30A (2018년 이전)', '192.168.0.56', '192.168.0.30', [35, 55]],
    ['w45-pre2018', 'W45A (2018년 이전)', '192.168.0.58', '192.168.0.30', [36, 51]],
    ['w60-pre2018', 'W60A (2018년 이전)', '192.168.0.60', '192.168.0.30', [36, 51]],
    ['w75-pre2018', 'W75A (2018년 이전)', '192.168.0.62', '192.168.0.30', [36, 51]],
  ])('%s', (key, label, roasterIp, clientIp, [drumMin, drumMax]) => {
    expect(getGiesenModel(key)).toMatchObject({
      label, roasterIp, clientIp, port: 102, subnetMask: '255.255.255.0', air: { min: 80, max: 150 }, drum: { min: drumMin, max: drumMax },
    });
  });

  it('groups the sub-models by year', () => {
    const groups = getGiesenModelsByYear();
    expect(groups['2018+'].map((m) => m.key)).toEqual(GIESEN_MODELS.filter((m) => m.key.endsWith('-2018')).map((m) => m.key));
    expect(groups['pre-2018'].every((m) => m.key.endsWith('-pre2018'))).toBe(true);
    expect(groups['2018+']).toHaveLength(7);
    expect(groups['pre-2018']).toHaveLength(7);
    expect(getGiesenModel('w2-2018')).toBeUndefined();
  });
});
