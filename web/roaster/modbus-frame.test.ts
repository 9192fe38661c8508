import { describe, expect, it } from 'vitest';

import {
  buildRequest,
  crc16Modbus,
  decodeFloat,
  decodeReply,
  expectedReplyLength,
  lrc,
  readTimeoutMs,
  unpackAscii,
  type ByteOrder,
  type ChannelRead,
} from './modbus-frame';
import { clampDisplayRor, rejectImplausibleControlValue, rejectTempSpike } from './reading-filters';

const intRead: ChannelRead = { slaveId: 1, functionCode: 3, address: 0, dataType: 'int', scaleFactor: 0.1 };
const floatRead: ChannelRead = { slaveId: 1, functionCode: 3, address: 0, dataType: 'float', scaleFactor: 1 };

function withCrc(bytes: number[]): number[] {
  const crc = crc16Modbus(bytes);
  return [...bytes, crc & 0xff, crc >> 8];
}

const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
const hex = (bytes: number[]) => bytes.map((b) => b.toString(16).padStart(2, '0').toUpperCase()).join('');
const asciiFrame = (bytes: number[]) => ascii(`:${hex([...bytes, lrc(bytes)])}\r\n`);

describe('RTU request', () => {
  it('frames the example read 01 03 00 00 00 01 with CRC 84 0A', () => {
    expect(buildRequest({ ...intRead, scaleFactor: 1 })).toEqual([0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0a]);
  });

  it('asks for two registers for a float and puts the address high byte first', () => {
    const request = buildRequest({ slaveId: 5, functionCode: 4, address: 18176, dataType: 'float', scaleFactor: 1 });
    expect(request.slice(0, 6)).toEqual([5, 4, 0x47, 0x00, 0, 2]);
    expect(request.slice(6)).toEqual(withCrc(request.slice(0, 6)).slice(6));
  });

  it.each([
    ['int', intRead, 7],
    ['float', floatRead, 9],
  ])('expects %s replies of %i bytes', (_name, read, length) => {
    expect(expectedReplyLength(read)).toBe(length);
  });
});

describe('per-read time-out', () => {
  it.each([
    [1200, 425, 475],
    [2400, 238, 263],
    [9600, 100, 104],
    [19200, 100, 100],
    [115200, 100, 100],
    [undefined, 100, 104],
  ])('at %s baud is %i ms for int and %i ms for float', (baud, forInt, forFloat) => {
    expect(readTimeoutMs(baud, intRead)).toBe(forInt);
    expect(readTimeoutMs(baud, floatRead)).toBe(forFloat);
  });

  it('never exceeds 500 ms', () => {
    expect(readTimeoutMs(300, floatRead)).toBe(500);
  });

  it('counts the longer ASCII frames', () => {
    // 15 + 17 characters at 2400 baud: 400 ms of wire time, plus 50.
    expect(readTimeoutMs(2400, intRead, 'ASCII')).toBe(450);
  });
});

describe('reply validation', () => {
  const good = withCrc([1, 3, 2, 0x07, 0xd0]);

  it('accepts a well-formed int reply and scales it', () => {
    expect(decodeReply(good, intRead)).toEqual({ ok: true, value: 200 });
  });

  it.each([
    ['nothing', [], 'short'],
    ['four bytes', good.slice(0, 4), 'short'],
    ['another slave', withCrc([2, 3, 2, 0x07, 0xd0]), 'wrongSlave'],
    ['an exception reply', withCrc([1, 0x83, 2]), 'exception'],
    ['another function', withCrc([1, 4, 2, 0x07, 0xd0]), 'wrongFunction'],
    ['a reply cut short', good.slice(0, 6), 'incomplete'],
    ['a wrong byte count', withCrc([1, 3, 4, 0x07, 0xd0]).slice(0, 7), 'byteCount'],
    ['a bad CRC', [...good.slice(0, 5), good[5] ^ 0xff, good[6]], 'checksum'],
    ['CRC bytes swapped', [...good.slice(0, 5), good[6], good[5]], 'checksum'],
  ])('rejects %s', (_name, reply, reason) => {
    expect(decodeReply(reply, intRead)).toEqual({ ok: false, reason });
  });

  it('ignores bytes beyond the expected length', () => {
    expect(decodeReply([...good, 0, 0, 0x55], intRead)).toEqual({ ok: true, value: 200 });
  });

  it('rejects a float that is not a finite number', () => {
    expect(decodeReply(withCrc([1, 3, 4, 0x7f, 0xc0, 0, 0]), floatRead)).toEqual({ ok: false, reason: 'notFinite' });
    expect(decodeReply(withCrc([1, 3, 4, 0x7f, 0x80, 0, 0]), floatRead)).toEqual({ ok: false, reason: 'notFinite' });
  });
});

describe('decoding', () => {
  it.each([
    [[0xff, 0x38], 0.1, -20],
    [[0x07, 0xd0], 0.1, 200],
    [[0x80, 0x00], 1, -32768],
    [[0x7f, 0xff], 1, 32767],
    [[0xff, 0xff], 0.01, -0.01],
  ])('int word %j × %s = %s', (data, scale, value) => {
    const result = decodeReply(withCrc([1, 3, 2, ...data]), { ...intRead, scaleFactor: scale });
    expect(result.ok && result.value).toBeCloseTo(value, 10);
  });

  it.each<[ByteOrder, number[]]>([
    ['ABCD', [0x43, 0x48, 0x00, 0x00]],
    ['CDAB', [0x00, 0x00, 0x43, 0x48]],
    ['BADC', [0x48, 0x43, 0x00, 0x00]],
    ['DCBA', [0x00, 0x00, 0x48, 0x43]],
  ])('float 200.0 arrives in order %s as %j', (order, bytes) => {
    expect(decodeFloat(bytes, order)).toBe(200);
    expect(decodeReply(withCrc([1, 3, 4, ...bytes]), { ...floatRead, byteOrder: order })).toEqual({ ok: true, value: 200 });
  });

  it('tells the byte orders apart on an asymmetric value', () => {
    // 187.4 = 0x433B6666: each order must put every byte in its own place.
    const abcd = [0x43, 0x3b, 0x66, 0x66];
    expect(decodeFloat(abcd, 'ABCD')).toBeCloseTo(187.4, 4);
    expect(decodeFloat([0x66, 0x66, 0x43, 0x3b], 'CDAB')).toBeCloseTo(187.4, 4);
    expect(decodeFloat([0x3b, 0x43, 0x66, 0x66], 'BADC')).toBeCloseTo(187.4, 4);
    expect(decodeFloat([0x66, 0x66, 0x3b, 0x43], 'DCBA')).toBeCloseTo(187.4, 4);
    expect(decodeFloat(abcd, 'CDAB')).not.toBeCloseTo(187.4, 1);
  });
});

describe('Modbus ASCII', () => {
  it.each([
    [[0x01, 0x03, 0x00, 0x00, 0x00, 0x01], 0xfb],
    [[0x04, 0x03, 0x47, 0x00, 0x00, 0x01], 0xb1],
    [[0x11, 0x03, 0x00, 0x6b, 0x00, 0x03], 0x7e],
  ])('LRC of %j is %i', (bytes, expected) => {
    expect(lrc(bytes)).toBe(expected);
  });

  it('frames a read as ":", hexadecimal, LRC and CR LF', () => {
    const request = buildRequest({ ...intRead, slaveId: 4, address: 18176 }, 'ASCII');
    expect(String.fromCharCode(...request)).toBe(':040347000001B1\r\n');
    expect(expectedReplyLength(intRead, 'ASCII')).toBe(15);
    expect(expectedReplyLength(floatRead, 'ASCII')).toBe(19);
  });

  it('decodes a reply with the same rules as RTU', () => {
    expect(decodeReply(asciiFrame([1, 3, 2, 0x07, 0xd0]), intRead, 'ASCII')).toEqual({ ok: true, value: 200 });
    expect(decodeReply(ascii(':01030207d023\r\n'), intRead, 'ASCII')).toEqual({ ok: true, value: 200 });
    expect(decodeReply(asciiFrame([1, 3, 4, 0x43, 0x48, 0, 0]), floatRead, 'ASCII')).toEqual({ ok: true, value: 200 });
  });

  it.each([
    ['nothing', [], 'short'],
    ['no colon', ascii('01030207D023\r\n'), 'notAscii'],
    ['a broken hex pair', ascii(':0103020Z\r\n'), 'notAscii'],
    ['another slave', asciiFrame([2, 3, 2, 0x07, 0xd0]), 'wrongSlave'],
    ['an exception reply', asciiFrame([1, 0x83, 2]), 'exception'],
    ['another function', asciiFrame([1, 4, 2, 0x07, 0xd0]), 'wrongFunction'],
    ['a reply cut short', asciiFrame([1, 3, 2, 0x07, 0xd0]).slice(0, 9), 'incomplete'],
    ['a wrong byte count', asciiFrame([1, 3, 1, 0x07, 0xd0]), 'byteCount'],
    ['a bad LRC', ascii(':01030207D024\r\n'), 'checksum'],
  ])('rejects %s', (_name, reply, reason) => {
    expect(decodeReply(reply, intRead, 'ASCII')).toEqual({ ok: false, reason });
  });

  it('unpacks hexadecimal pairs up to the line end', () => {
    expect(unpackAscii(ascii(':0A0b\r\n'))).toEqual([0x0a, 0x0b]);
  });
});

describe('reading filters', () => {
  it.each([
    ['a step within the limit', 200, 220, 2, 220],
    ['a step beyond 15 °C/s', 200, 260, 2, 230],
    ['a fall beyond the limit', 200, 150, 2, 170],
    ['a jump capped at 80 °C', 100, 290, 10, 180],
    ['above 300 °C', 200, 350, 2, 200],
    ['zero after a value', 200, 0, 1, 200],
    ['a negative value', 200, -5, 1, 200],
    ['not a number', 200, NaN, 1, 200],
    ['infinity', 0, Infinity, 1, 0],
    ['the first value', 0, 25, 1, 25],
    ['no time passed', 200, 260, 0, 260],
    ['a negative time', 200, 260, -1, 260],
    ['above 300 with nothing before', 0, 350, 1, 350],
  ])('rejectTempSpike: %s', (_name, previous, next, seconds, expected) => {
    expect(rejectTempSpike(previous, next, seconds)).toBe(expected);
  });

  it.each([
    [NaN, 0],
    [Infinity, 0],
    [-80, -60],
    [150, 120],
    [12.3, 12.3],
  ])('clampDisplayRor(%s) = %s', (ror, shown) => {
    expect(clampDisplayRor(ror)).toBe(shown);
  });

  it.each([
    [40, undefined, 40],
    [40, null, 40],
    [40, NaN, 40],
    [40, -1, 40],
    [40, 0, 0],
    [40, 55.5, 55.5],
    [null, 10, 10],
  ])('rejectImplausibleControlValue(%s, %s) = %s', (previous, next, kept) => {
    expect(rejectImplausibleControlValue(previous, next)).toBe(kept);
  });
});
