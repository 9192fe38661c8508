// Modbus master framing for one register read: the request bytes, the reply length to wait for, the per-read
// time-out and the judgement of a reply, in RTU (binary, CRC-16) and ASCII (":" hex, LRC, CR LF). Pure; moving
// the bytes is the serial link's job.

export type ByteOrder = 'ABCD' | 'DCBA' | 'BADC' | 'CDAB';
export type SerialType = 'RTU' | 'ASCII';

export interface ChannelRead {
  slaveId: number;
  functionCode: number;
  address: number;
  dataType: 'int' | 'float';
  scaleFactor: number;
  byteOrder?: ByteOrder;
}

export type RejectReason =
  | 'short'
  | 'wrongSlave'
  | 'exception'
  | 'wrongFunction'
  | 'incomplete'
  | 'byteCount'
  | 'checksum'
  | 'notFinite'
  | 'notAscii';

export type DecodeResult = { ok: true; value: number } | { ok: false; reason: RejectReason };

export function crc16Modbus(bytes: ArrayLike<number>, length = bytes.length): number {
  let crc = 0xffff;
  for (let i = 0; i < length; i++) {
    crc ^= bytes[i] & 0xff;
    for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

// Two's complement of the byte sum, as Modbus ASCII appends it.
export function lrc(bytes: ArrayLike<number>, length = bytes.length): number {
  let sum = 0;
  for (let i = 0; i < length; i++) sum = (sum + bytes[i]) & 0xff;
  return (0x100 - sum) & 0xff;
}

const registerCount = (read: ChannelRead) => (read.dataType === 'float' ? 2 : 1);
const dataBytes = (read: ChannelRead) => 2 * registerCount(read);

function pdu(read: ChannelRead): number[] {
  const { slaveId, functionCode, address } = read;
  return [slaveId & 0xff, functionCode & 0xff, (address >> 8) & 0xff, address & 0xff, 0, registerCount(read)];
}

const HEX = '0123456789ABCDEF';
const CR = 0x0d;
const LF = 0x0a;
const COLON = 0x3a;

function hexChars(bytes: number[]): number[] {
  return bytes.flatMap((b) => [HEX.charCodeAt(b >> 4), HEX.charCodeAt(b & 0x0f)]);
}

export function buildRequest(read: ChannelRead, serialType: SerialType = 'RTU'): number[] {
  const body = pdu(read);
  if (serialType === 'ASCII') return [COLON, ...hexChars([...body, lrc(body)]), CR, LF];
  const crc = crc16Modbus(body);
  return [...body, crc & 0xff, crc >> 8];
}

// Reply frame: slave, function, byte count, data, then the check (two CRC bytes, or one LRC byte).
const binaryReplyLength = (read: ChannelRead, serialType: SerialType) =>
  3 + dataBytes(read) + (serialType === 'ASCII' ? 1 : 2);

// Bytes on the wire: an ASCII frame doubles every byte into two characters and adds ":" and CR LF.
export function expectedReplyLength(read: ChannelRead, serialType: SerialType = 'RTU'): number {
  const binary = binaryReplyLength(read, serialType);
  return serialType === 'ASCII' ? 1 + 2 * binary + 2 : binary;
}

export const requestLength = (serialType: SerialType = 'RTU') => (serialType === 'ASCII' ? 17 : 8);

// Three times the time both frames take on the wire at ten bits a character, plus 50 ms of turnaround,
// kept within 100–500 ms.
export function readTimeoutMs(baudRate: number | undefined, read: ChannelRead, serialType: SerialType = 'RTU'): number {
  const baud = baudRate && baudRate > 0 ? baudRate : 9600;
  const characters = expectedReplyLength(read, serialType) + requestLength(serialType);
  const ms = Math.ceil(((10 * characters * 1000) / baud) * 3) + 50;
  return Math.min(500, Math.max(100, ms));
}

function wordToSigned(high: number, low: number): number {
  const word = (high << 8) | low;
  return word > 32767 ? word - 65536 : word;
}

const FLOAT_ORDER: Readonly<Record<ByteOrder, readonly number[]>> = {
  ABCD: [0, 1, 2, 3],
  DCBA: [3, 2, 1, 0],
  BADC: [1, 0, 3, 2],
  CDAB: [2, 3, 0, 1],
};

export function decodeFloat(data: ArrayLike<number>, order: ByteOrder = 'ABCD'): number {
  const view = new DataView(new ArrayBuffer(4));
  FLOAT_ORDER[order].forEach((from, to) => view.setUint8(to, data[from]));
  return view.getFloat32(0, false);
}

// The checks in the order a master must make them; `frame` is the binary frame (ASCII already unpacked).
function judge(frame: ArrayLike<number>, read: ChannelRead, serialType: SerialType): DecodeResult {
  const minimum = serialType === 'ASCII' ? 4 : 5;
  if (frame.length < minimum) return { ok: false, reason: 'short' };
  if (frame[0] !== read.slaveId) return { ok: false, reason: 'wrongSlave' };
  if (frame[1] & 0x80) return { ok: false, reason: 'exception' };
  if (frame[1] !== read.functionCode) return { ok: false, reason: 'wrongFunction' };
  const length = binaryReplyLength(read, serialType);
  if (frame.length < length) return { ok: false, reason: 'incomplete' };
  if (frame[2] !== dataBytes(read)) return { ok: false, reason: 'byteCount' };
  if (serialType === 'ASCII') {
    if (lrc(frame, length - 1) !== frame[length - 1]) return { ok: false, reason: 'checksum' };
  } else {
    const crc = crc16Modbus(frame, length - 2);
    if ((crc & 0xff) !== frame[length - 2] || crc >> 8 !== frame[length - 1]) return { ok: false, reason: 'checksum' };
  }
  const data = Array.from({ length: dataBytes(read) }, (_, i) => frame[3 + i]);
  const raw = read.dataType === 'float' ? decodeFloat(data, read.byteOrder) : wordToSigned(data[0], data[1]);
  if (!Number.isFinite(raw)) return { ok: false, reason: 'notFinite' };
  return { ok: true, value: raw * read.scaleFactor };
}

const hexValue = (char: number) => HEX.indexOf(String.fromCharCode(char).toUpperCase());

// ":" then hexadecimal pairs up to the first character that is not one; null when the frame does not start
// with ":" or a pair is broken.
export function unpackAscii(chars: ArrayLike<number>): number[] | null {
  if (chars.length === 0 || chars[0] !== COLON) return null;
  const bytes: number[] = [];
  for (let i = 1; i + 1 < chars.length; i += 2) {
    const high = hexValue(chars[i]);
    if (high < 0) break;
    const low = hexValue(chars[i + 1]);
    if (low < 0) return null;
    bytes.push((high << 4) | low);
  }
  return bytes;
}

export function decodeReply(reply: ArrayLike<number>, read: ChannelRead, serialType: SerialType = 'RTU'): DecodeResult {
  if (serialType === 'RTU') return judge(reply, read, serialType);
  if (reply.length === 0) return { ok: false, reason: 'short' };
  const frame = unpackAscii(reply);
  return frame ? judge(frame, read, serialType) : { ok: false, reason: 'notAscii' };
}
