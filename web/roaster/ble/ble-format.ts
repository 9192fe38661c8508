// Text rules of the Bluetooth diagnostic page: the service list typed by the technician, bytes shown several
// ways at once so an unknown protocol can be read off the log, and the hex bytes typed for sending.

export type ServiceUuid = string | number;

export const DEFAULT_SERVICE_UUIDS = [
  '0xffe0',
  '0xffe5',
  '0xfff0',
  '6e400001-b5a3-f393-e0a9-e50e24dcca9e',
  '0x180a',
  '0x180f',
  '49535343-fe7d-4ae5-8fa9-9fafd205e455',
].join('\n');

const FULL_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const SHORT_UUID = /^(?:0x)?([0-9a-f]{1,8})$/;
const STANDARD_UUID = /^0000([0-9a-f]{4})-0000-1000-8000-00805f9b34fb$/;

// Short forms become numbers (the browser's alias form); anything else stays text, so assigned names such as
// "battery_service" still reach the browser, which judges them.
export function parseServiceUuids(text: string): ServiceUuid[] {
  return text
    .split(/[\s,]+/)
    .map((entry) => entry.trim().toLowerCase())
    .filter((entry) => entry.length > 0)
    .map((entry) => {
      if (FULL_UUID.test(entry)) return entry;
      const short = SHORT_UUID.exec(entry);
      return short ? parseInt(short[1], 16) : entry;
    });
}

export function shortUuid(uuid: string): string {
  const lower = uuid.toLowerCase();
  const standard = STANDARD_UUID.exec(lower);
  return standard ? `0x${standard[1]}` : lower;
}

function bytesOf(value: DataView | Uint8Array): Uint8Array {
  return value instanceof Uint8Array ? value : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
}

const hex2 = (byte: number) => byte.toString(16).padStart(2, '0');

export function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, hex2).join(' ');
}

// A trailing odd byte has no partner and is left out of the 16-bit column.
function int16Column(bytes: Uint8Array): string {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const words: string[] = [];
  for (let i = 0; i + 1 < bytes.length; i += 2) {
    const word = view.getInt16(i, true);
    words.push(`${word}(${(word / 10).toFixed(1)})`);
  }
  return words.join(' ');
}

const printable = (byte: number) => byte >= 0x20 && byte <= 0x7e;

export function formatValue(value: DataView | Uint8Array): string {
  const bytes = bytesOf(value);
  const ascii = Array.from(bytes, (b) => (printable(b) ? String.fromCharCode(b) : '·')).join('');
  return [
    `len=${bytes.length}`,
    `hex[${toHex(bytes)}]`,
    `dec[${Array.from(bytes).join(' ')}]`,
    `int16LE/10[${int16Column(bytes)}]`,
    `ascii[${ascii}]`,
  ].join(' ');
}

export type HexInput =
  | { ok: true; bytes: Uint8Array }
  | { ok: false; reason: 'empty' }
  | { ok: false; reason: 'invalid'; token: string };

// Tokens are split at spaces and commas; a token may hold several bytes ("0aff00") and an odd digit count
// reads as a leading zero ("a" is 0x0a).
export function parseHexInput(text: string): HexInput {
  const bytes: number[] = [];
  for (const raw of text.split(/[\s,]+/)) {
    if (raw === '') continue;
    const digits = raw.replace(/^0x/i, '');
    if (!/^[0-9a-f]+$/i.test(digits)) return { ok: false, reason: 'invalid', token: raw };
    const even = digits.length % 2 === 1 ? `0${digits}` : digits;
    for (let i = 0; i < even.length; i += 2) bytes.push(parseInt(even.slice(i, i + 2), 16));
  }
  if (bytes.length === 0) return { ok: false, reason: 'empty' };
  return { ok: true, bytes: Uint8Array.from(bytes) };
}

export interface CharacteristicProperties {
  broadcast?: boolean;
  read?: boolean;
  writeWithoutResponse?: boolean;
  write?: boolean;
  notify?: boolean;
  indicate?: boolean;
  authenticatedSignedWrites?: boolean;
  reliableWrite?: boolean;
  writableAuxiliaries?: boolean;
}

const PROPERTY_NAMES: (keyof CharacteristicProperties)[] = [
  'broadcast',
  'read',
  'writeWithoutResponse',
  'write',
  'notify',
  'indicate',
  'authenticatedSignedWrites',
  'reliableWrite',
  'writableAuxiliaries',
];

export function propertyList(properties: CharacteristicProperties): string {
  return PROPERTY_NAMES.filter((name) => properties[name]).join(', ');
}
