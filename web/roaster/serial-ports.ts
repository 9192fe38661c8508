// The browser's side of choosing a serial port: whether Web Serial exists, the granted ports, the chooser
// dialog, the last used port's settings, and the texts for unsupported browsers and failed connections.
import type { Locale } from '../frame/locale';
import { translate } from '../frame/messages';
import type { KeyValueStore } from './effects';
import { describePort, getRecommendedBaudRate, type DetectedPort, type LastPortSettings, type UsbInfo } from './usb-adapters';

export interface SerialOpenOptions {
  baudRate: number;
  dataBits?: number;
  stopBits?: number;
  parity?: 'none' | 'even' | 'odd';
}

// The parts of the Web Serial port object this module and the link use.
export interface WebSerialPort {
  open(options: SerialOpenOptions): Promise<void>;
  close(): Promise<void>;
  readonly readable: ReadableStream<Uint8Array> | null;
  readonly writable: WritableStream<Uint8Array> | null;
  getInfo(): UsbInfo;
}

export interface WebSerial {
  getPorts(): Promise<WebSerialPort[]>;
  requestPort(options?: unknown): Promise<WebSerialPort>;
}

export const LAST_PORT_SETTINGS_KEY = 'crema-log-last-serial-settings';

export function unsupportedBrowserMessage(userAgent: string, locale: Locale = 'ko'): string {
  const browser = userAgent.includes('Firefox')
    ? 'firefox'
    : userAgent.includes('Safari') && !userAgent.includes('Chrome')
      ? 'safari'
      : 'other';
  return translate(locale, `roaster.unsupported.${browser}`);
}

const ERROR_MESSAGES: ReadonlyArray<[readonly string[], string]> = [
  [['not found', 'notfounderror'], 'notFound'],
  [['permission', 'securityerror'], 'permission'],
  [['busy', 'in use', 'networkerror'], 'busy'],
  [['disconnected', 'device lost'], 'disconnected'],
  [['timeout'], 'timeout'],
  [['break', 'framing', 'parity'], 'framing'],
];

export function errorMessageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

export function errorNameOf(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'name' in error) return String((error as { name: unknown }).name);
  return '';
}

// `known` is false for an error none of the rules names: the text then only repeats the error's own message.
export function connectionErrorText(error: unknown, locale: Locale = 'ko'): { text: string; known: boolean } {
  const message = errorMessageOf(error);
  const lower = message.toLowerCase();
  const match = ERROR_MESSAGES.find(([needles]) => needles.some((n) => lower.includes(n)));
  return match
    ? { text: translate(locale, `roaster.serial.${match[1]}`), known: true }
    : { text: translate(locale, 'roaster.serial.other', { message }), known: false };
}

export function getConnectionErrorMessage(error: unknown, locale: Locale = 'ko'): string {
  return connectionErrorText(error, locale).text;
}

export interface SerialPortsDeps {
  webSerial: () => WebSerial | null;
  userAgent: () => string;
  localStore: KeyValueStore;
  locale?: () => Locale;
}

export interface SerialPorts {
  isWebSerialSupported(): boolean;
  detectPorts(): Promise<DetectedPort<WebSerialPort>[]>;
  requestPort(): Promise<DetectedPort<WebSerialPort> | null>;
  loadLastPortSettings(): LastPortSettings | null;
  saveLastPortSettings(settings: LastPortSettings): void;
  getRecommendedBaudRate(port: DetectedPort<unknown>): number;
}

function parseLastSettings(text: string | null): LastPortSettings | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<LastPortSettings>;
    if (typeof value !== 'object' || value === null || typeof value.baudRate !== 'number') return null;
    return {
      vendorId: typeof value.vendorId === 'number' ? value.vendorId : undefined,
      productId: typeof value.productId === 'number' ? value.productId : undefined,
      baudRate: value.baudRate,
      timestamp: typeof value.timestamp === 'number' ? value.timestamp : 0,
    };
  } catch {
    return null;
  }
}

export function createSerialPorts(deps: SerialPortsDeps): SerialPorts {
  const loadLastPortSettings = () => parseLastSettings(deps.localStore.getItem(LAST_PORT_SETTINGS_KEY));
  return {
    isWebSerialSupported: () => deps.webSerial() !== null,
    loadLastPortSettings,
    saveLastPortSettings(settings) {
      try {
        deps.localStore.setItem(LAST_PORT_SETTINGS_KEY, JSON.stringify(settings));
      } catch {
        // Only the next suggestion is lost.
      }
    },
    async detectPorts() {
      const serial = deps.webSerial();
      if (!serial) return [];
      try {
        const last = loadLastPortSettings();
        const ports = await serial.getPorts();
        return ports.map((port, i) => describePort(port, port.getInfo(), i, last));
      } catch {
        return [];
      }
    },
    async requestPort() {
      const serial = deps.webSerial();
      if (!serial) throw new Error(unsupportedBrowserMessage(deps.userAgent(), deps.locale?.()));
      try {
        const port = await serial.requestPort();
        return describePort(port, port.getInfo(), 0, loadLastPortSettings());
      } catch (error) {
        if (errorNameOf(error) === 'NotFoundError') return null;
        throw error;
      }
    },
    getRecommendedBaudRate: (port) => getRecommendedBaudRate(port, loadLastPortSettings()),
  };
}
