import { describe, expect, it } from 'vitest';
import { DEFAULT_SERVICE_UUIDS, formatValue, parseHexInput, parseServiceUuids, propertyList, shortUuid } from './ble-format';
import { addLogLine, logCopyText, logTime, MAX_LOG_LINES } from './ble-log';

describe('parseServiceUuids', () => {
  it('reads the default list into numbers and full UUIDs', () => {
    expect(parseServiceUuids(DEFAULT_SERVICE_UUIDS)).toEqual([
      0xffe0,
      0xffe5,
      0xfff0,
      '6e400001-b5a3-f393-e0a9-e50e24dcca9e',
      0x180a,
      0x180f,
      '49535343-fe7d-4ae5-8fa9-9fafd205e455',
    ]);
  });

  it.each([
    { text: '0xFFE0, 0xfff0  180A', expected: [0xffe0, 0xfff0, 0x180a] },
    { text: 'ffe0\n\n,\t0X180F,', expected: [0xffe0, 0x180f] },
    { text: '6E400001-B5A3-F393-E0A9-E50E24DCCA9E', expected: ['6e400001-b5a3-f393-e0a9-e50e24dcca9e'] },
    { text: 'f 0x1 12345678', expected: [0xf, 0x1, 0x12345678] },
    // Nine digits is neither a short nor a full UUID; names pass through for the browser to judge.
    { text: '123456789 Battery_Service 0xzz', expected: ['123456789', 'battery_service', '0xzz'] },
    { text: '   ', expected: [] },
  ])('$text', ({ text, expected }) => {
    expect(parseServiceUuids(text)).toEqual(expected);
  });
});

describe('formatValue', () => {
  it.each([
    { bytes: [0xd0, 0x07], expected: 'len=2 hex[d0 07] dec[208 7] int16LE/10[2000(200.0)] ascii[··]' },
    { bytes: [0x9c, 0xff, 0x41], expected: 'len=3 hex[9c ff 41] dec[156 255 65] int16LE/10[-100(-10.0)] ascii[··A]' },
    { bytes: [0x48, 0x69, 0x20, 0x7e, 0x7f, 0x1f], expected: 'len=6 hex[48 69 20 7e 7f 1f] dec[72 105 32 126 127 31] int16LE/10[26952(2695.2) 32288(3228.8) 8063(806.3)] ascii[Hi ~··]' },
    { bytes: [0x05, 0x00], expected: 'len=2 hex[05 00] dec[5 0] int16LE/10[5(0.5)] ascii[··]' },
    { bytes: [], expected: 'len=0 hex[] dec[] int16LE/10[] ascii[]' },
  ])('$expected', ({ bytes, expected }) => {
    expect(formatValue(Uint8Array.from(bytes))).toBe(expected);
  });

  it('reads a DataView over part of a larger buffer', () => {
    const buffer = Uint8Array.from([0xaa, 0xd0, 0x07, 0xbb]).buffer;
    expect(formatValue(new DataView(buffer, 1, 2))).toBe('len=2 hex[d0 07] dec[208 7] int16LE/10[2000(200.0)] ascii[··]');
  });
});

describe('shortUuid', () => {
  it.each([
    ['0000ffe1-0000-1000-8000-00805f9b34fb', '0xffe1'],
    ['00002A19-0000-1000-8000-00805F9B34FB', '0x2a19'],
    ['0001ffe1-0000-1000-8000-00805f9b34fb', '0001ffe1-0000-1000-8000-00805f9b34fb'],
    ['6E400002-B5A3-F393-E0A9-E50E24DCCA9E', '6e400002-b5a3-f393-e0a9-e50e24dcca9e'],
  ])('%s → %s', (uuid, expected) => {
    expect(shortUuid(uuid)).toBe(expected);
  });
});

describe('parseHexInput', () => {
  it.each([
    { text: '0a ff 00', bytes: [0x0a, 0xff, 0x00] },
    { text: '0x0A,0xFF, 0x00', bytes: [0x0a, 0xff, 0x00] },
    { text: '0aff00', bytes: [0x0a, 0xff, 0x00] },
    { text: 'a 1 0x5', bytes: [0x0a, 0x01, 0x05] },
    { text: ' \n d0\t07 ', bytes: [0xd0, 0x07] },
  ])('$text', ({ text, bytes }) => {
    expect(parseHexInput(text)).toEqual({ ok: true, bytes: Uint8Array.from(bytes) });
  });

  it.each([
    { text: '', expected: { ok: false, reason: 'empty' } },
    { text: ' , 0x ', expected: { ok: false, reason: 'invalid', token: '0x' } },
    { text: '0a zz', expected: { ok: false, reason: 'invalid', token: 'zz' } },
    { text: '0a -1', expected: { ok: false, reason: 'invalid', token: '-1' } },
  ])('rejects "$text"', ({ text, expected }) => {
    expect(parseHexInput(text)).toEqual(expected);
  });
});

describe('propertyList', () => {
  it('names the set properties in a fixed order', () => {
    expect(propertyList({ notify: true, read: true, writeWithoutResponse: true, write: false })).toBe(
      'read, writeWithoutResponse, notify',
    );
  });
});

describe('log', () => {
  const at = new Date(2026, 0, 2, 3, 4, 5, 67);

  it('stamps local time to the millisecond', () => {
    expect(logTime(at)).toBe('03:04:05.067');
  });

  it('keeps the newest first, at most the limit, and copies oldest first', () => {
    let lines: string[] = [];
    for (let i = 1; i <= MAX_LOG_LINES + 5; i += 1) lines = addLogLine(lines, `event ${i}`, at);
    expect(lines).toHaveLength(MAX_LOG_LINES);
    expect(lines[0]).toBe(`03:04:05.067 event ${MAX_LOG_LINES + 5}`);
    expect(lines.at(-1)).toBe('03:04:05.067 event 6');
    const copied = logCopyText(lines).split('\n');
    expect(copied[0]).toBe('03:04:05.067 event 6');
    expect(copied.at(-1)).toBe(`03:04:05.067 event ${MAX_LOG_LINES + 5}`);
  });
});
