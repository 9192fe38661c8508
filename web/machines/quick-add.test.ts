import { describe, expect, it } from 'vitest';
import { machineTexts } from './machine-texts';
import { quickAddedText, quickAddNameProblem, quickAddRow } from './quick-add';

const ko = machineTexts('ko');
const REQUIRED = '로스터 이름을 입력해주세요.';
const TAKEN = '같은 이름의 로스터가 이미 있습니다. 다른 이름을 사용해주세요.';

describe('quickAddNameProblem', () => {
  it.each([
    ['', REQUIRED],
    ['   ', REQUIRED],
    [' main roaster ', TAKEN],
    ['MAIN ROASTER', TAKEN],
    ['Main roaster 2', null],
  ])('%j', (name, problem) => {
    expect(quickAddNameProblem(ko, name, ['Main Roaster', 'Sample'])).toBe(problem);
  });
});

describe('quickAddRow', () => {
  it('writes a simulation machine with no channel settings', () => {
    expect(quickAddRow({ name: ' Sim ', preset: 'simulation' })).toEqual({
      name: 'Sim', preset: 'simulation', temp_unit: 'C', connection_type: 'serial', serial_type: 'RTU', baud_rate: 9600,
      byte_size: 8, parity: 'None', stop_bits: 2, sampling_interval: 500,
      bt_enabled: true, bt_unit: 'C', bt_settings: null, et_enabled: true, et_unit: 'C', et_settings: null,
      gas_enabled: false, gas_unit: '%', gas_settings: null,
    });
  });

  it('writes a Phidget machine from the dialog, with defaults for what it left out', () => {
    const row = quickAddRow({ name: 'P', preset: 'phidget', phidget: { samplingInterval: 1000, btChannel: 2, thermocoupleType: 'J' } });
    expect(row).toMatchObject({
      connection_type: 'phidget', stop_bits: 1, sampling_interval: 1000,
      bt_settings: { slaveId: 2, functionCode: 4, address: 0, dataType: 'int', scaleFactor: 1 },
      et_settings: { slaveId: 1, functionCode: 4, address: 0, dataType: 'int', scaleFactor: 1 },
      phidget_settings: {
        serverAddress: '127.0.0.1', serverPort: 8989, samplingInterval: 1000,
        bt: { channel: 2, hubId: 0, deviceType: 'TMP1101', thermocoupleType: 'J', unit: 'C', offset: 0 },
        et: { channel: 1, thermocoupleType: 'J' },
      },
    });
  });

  it.each([
    ['giesen', { roasterIp: '172.30.30.42', port: 102 },
      { slaveId: 1, functionCode: 4, address: 1003, min: 80, max: 150 }, { slaveId: 1, functionCode: 4, address: 1004, min: 36, max: 51 }, ['Pa', 'Hz']],
    ['easyster-smart', { roasterIp: '192.168.0.2', port: 3000 },
      { slaveId: 1, functionCode: 3, address: 5, scaleFactor: 0.1, min: 0, max: 1000 },
      { slaveId: 1, functionCode: 3, address: 0, scaleFactor: 1, min: 0, max: 100 }, ['Pa', 'Hz']],
  ] as const)('writes %s with airflow, drum speed and its network settings', (preset, network, air, drum, units) => {
    const row = quickAddRow({ name: 'N', preset });
    expect(row).toMatchObject({
      connection_type: 'tcp', air_enabled: true, drum_enabled: true, gas_enabled: true,
      air_settings: air, drum_settings: drum, giesen_settings: network,
    });
    expect([row.air_unit, row.drum_unit]).toEqual(units);
    expect(row.gas_settings).toMatchObject({ min: 0, max: 100 });
    expect(row.serial_port).toBeUndefined();
  });

  it('takes the custom line and registers only for the custom preset', () => {
    const custom = {
      baudRate: 38400, parity: 'Even' as const, stopBits: 1,
      bt: { slaveId: 9, functionCode: 3, address: 0 }, et: { slaveId: 8, functionCode: 3, address: 1 },
    };
    expect(quickAddRow({ name: 'C', preset: 'custom', custom, serialPort: 'COM7' })).toMatchObject({
      baud_rate: 38400, parity: 'Even', stop_bits: 1, serial_port: 'COM7', gas_enabled: false,
      bt_settings: { slaveId: 9, functionCode: 3, address: 0, dataType: 'int', scaleFactor: 0.1 },
      et_settings: { slaveId: 8, functionCode: 3, address: 1, dataType: 'int', scaleFactor: 0.1 },
    });
    expect(quickAddRow({ name: 'A', preset: 'autonics', custom })).toMatchObject({
      baud_rate: 9600, stop_bits: 2, bt_settings: { slaveId: 2, functionCode: 4, address: 1000 }, et_settings: { slaveId: 1 },
    });
  });
});

describe('quickAddedText', () => {
  it.each([
    ['simulation', "'Sim' 로스터가 등록됐어요. 지금 바로 로스팅을 시작해보세요."],
    ['autonics', "'Sim' 로스터가 등록됐어요. 아래 연결 버튼을 눌러 로스팅을 시작해보세요."],
    ['phidget', "'Sim' 로스터가 등록됐어요. 아래 연결 버튼을 눌러 로스팅을 시작해보세요."],
  ] as const)('%s', (preset, text) => {
    expect(quickAddedText(ko, preset, 'Sim')).toBe(text);
  });

  it('speaks the English edition from the same catalogue', () => {
    expect(quickAddedText(machineTexts('en'), 'autonics', 'Sim')).toBe("'Sim' was registered. Press the connect button below to start roasting.");
  });
});
