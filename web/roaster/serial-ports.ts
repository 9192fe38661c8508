// The browser's side of choosing a serial port: whether Web Serial exists, the granted ports, the chooser
// dialog, the last used port's settings, and the texts for unsupported browsers and failed connections.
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

export function unsupportedBrowserMessage(userAgent: string): string {
  const tail = '는 USB 로스터기 연결(Web Serial)을 지원하지 않습니다. Chrome·Edge로 열거나, 데스크톱 앱을 설치하면 그대로 연결됩니다.';
  if (userAgent.includes('Firefox')) return `Firefox${tail}`;
  if (userAgent.includes('Safari') && !userAgent.includes('Chrome')) return `Safari${tail}`;
  return '이 브라우저는 USB 로스터기 연결(Web Serial)을 지원하지 않습니다. Chrome 89+·Edge 89+로 열거나, 데스크톱 앱을 설치하면 그대로 연결됩니다.';
}

const ERROR_MESSAGES: ReadonlyArray<[readonly string[], string]> = [
  [['not found', 'notfounderror'], '포트를 찾을 수 없습니다. 로스터기가 연결되어 있는지 확인하세요.'],
  [['permission', 'securityerror'], '포트 접근 권한이 없습니다. 브라우저에서 시리얼 포트 접근을 허용해주세요.'],
  [['busy', 'in use', 'networkerror'], '포트가 이미 사용 중입니다. 다른 프로그램(Artisan 등)이 포트를 사용 중인지 확인하세요.'],
  [['disconnected', 'device lost'], '장치 연결이 끊어졌습니다. USB 케이블을 확인하고 다시 연결하세요.'],
  [['timeout'], '연결 시간이 초과되었습니다. 로스터기 전원과 케이블을 확인하세요.'],
  [['break', 'framing', 'parity'], '통신 오류가 발생했습니다. Baud Rate 설정을 확인하세요.'],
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

export function getConnectionErrorMessage(error: unknown): string {
  const message = errorMessageOf(error);
  const lower = message.toLowerCase();
  const match = ERROR_MESSAGES.find(([needles]) => needles.some((n) => lower.includes(n)));
  return match ? match[1] : `연결 오류: ${message}`;
}

export interface SerialPortsDeps {
  webSerial: () => WebSerial | null;
  userAgent: () => string;
  localStore: KeyValueStore;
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
      if (!serial) throw new Error(unsupportedBrowserMessage(deps.userAgent()));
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
