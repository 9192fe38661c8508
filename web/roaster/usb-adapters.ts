// Recognising USB serial adapters by vendor and product ID, naming ports for the user, ordering them by how
// likely they lead to the roaster, and the baud rate to suggest. Pure; the port list comes from web-serial.

export interface RoasterAdapter {
  name: string;
  vendorId: number;
  productId?: number;
  defaultBaud: number;
  description: string;
}

export const USB_ADAPTERS: readonly RoasterAdapter[] = [
  { name: 'Artisan/Phidget', vendorId: 0x06c2, productId: 0x0030, defaultBaud: 19200, description: 'Phidget temperature sensor' },
  { name: 'Phidget 1048', vendorId: 0x06c2, productId: 0x0038, defaultBaud: 19200, description: 'Phidget 1048 thermocouple' },
  { name: 'FTDI (Probat, Diedrich)', vendorId: 0x0403, defaultBaud: 9600, description: 'FTDI USB-Serial adapter' },
  { name: 'FTDI FT232R', vendorId: 0x0403, productId: 0x6001, defaultBaud: 9600, description: 'FTDI FT232R chip' },
  { name: 'FTDI FT232H', vendorId: 0x0403, productId: 0x6014, defaultBaud: 9600, description: 'FTDI FT232H chip' },
  { name: 'Silicon Labs (Aillio, HotTop)', vendorId: 0x10c4, defaultBaud: 115200, description: 'Silicon Labs CP210x' },
  { name: 'CP2102', vendorId: 0x10c4, productId: 0xea60, defaultBaud: 115200, description: 'Silicon Labs CP2102' },
  { name: 'CP2104', vendorId: 0x10c4, productId: 0xea61, defaultBaud: 115200, description: 'Silicon Labs CP2104' },
  { name: 'Prolific (Gene Cafe)', vendorId: 0x067b, defaultBaud: 9600, description: 'Prolific PL2303' },
  { name: 'Prolific PL2303', vendorId: 0x067b, productId: 0x2303, defaultBaud: 9600, description: 'Prolific PL2303' },
  { name: 'CH340/CH341', vendorId: 0x1a86, defaultBaud: 9600, description: 'WCH CH340/CH341 USB-Serial' },
  { name: 'CH340', vendorId: 0x1a86, productId: 0x7523, defaultBaud: 9600, description: 'WCH CH340' },
  { name: 'Arduino (DIY)', vendorId: 0x2341, defaultBaud: 9600, description: 'Arduino boards' },
  { name: 'Arduino Uno', vendorId: 0x2341, productId: 0x0043, defaultBaud: 9600, description: 'Arduino Uno' },
  { name: 'Arduino Mega', vendorId: 0x2341, productId: 0x0042, defaultBaud: 9600, description: 'Arduino Mega 2560' },
  { name: 'Microchip/Atmel', vendorId: 0x03eb, defaultBaud: 9600, description: 'Microchip/Atmel chips' },
  { name: 'TI Launchpad', vendorId: 0x0451, defaultBaud: 9600, description: 'Texas Instruments Launchpad' },
  { name: 'STM32', vendorId: 0x0483, defaultBaud: 115200, description: 'STM32 devices' },
];

export function getRoasterInfo(vendorId?: number, productId?: number): RoasterAdapter | null {
  if (vendorId === undefined) return null;
  if (productId !== undefined) {
    const exact = USB_ADAPTERS.find((a) => a.vendorId === vendorId && a.productId === productId);
    if (exact) return exact;
  }
  return (
    USB_ADAPTERS.find((a) => a.vendorId === vendorId && a.productId === undefined) ??
    USB_ADAPTERS.find((a) => a.vendorId === vendorId) ??
    null
  );
}

export interface UsbInfo {
  usbVendorId?: number;
  usbProductId?: number;
}

const hex4 = (id?: number) => (id === undefined ? '????' : id.toString(16).toUpperCase().padStart(4, '0'));

export function portDisplayName(info: UsbInfo, position: number): string {
  const match = getRoasterInfo(info.usbVendorId, info.usbProductId);
  if (match) return `${match.name} (${match.description})`;
  if (info.usbVendorId !== undefined) return `USB Serial Device (${hex4(info.usbVendorId)}:${hex4(info.usbProductId)})`;
  return `Serial Port ${position + 1}`;
}

export interface LastPortSettings {
  vendorId?: number;
  productId?: number;
  baudRate: number;
  timestamp: number;
}

export interface DetectedPort<Port = unknown> {
  port: Port;
  info: UsbInfo;
  roasterName: string | null;
  roasterInfo: RoasterAdapter | null;
  displayName: string;
  lastConnected?: number;
}

export function matchesLastPort(info: UsbInfo, last: LastPortSettings | null): boolean {
  if (!last || last.vendorId === undefined || last.vendorId !== info.usbVendorId) return false;
  return last.productId === undefined || last.productId === info.usbProductId;
}

export function describePort<Port>(port: Port, info: UsbInfo, position: number, last: LastPortSettings | null): DetectedPort<Port> {
  const roasterInfo = getRoasterInfo(info.usbVendorId, info.usbProductId);
  const detected: DetectedPort<Port> = {
    port,
    info,
    roasterName: roasterInfo?.name ?? null,
    roasterInfo,
    displayName: portDisplayName(info, position),
  };
  if (last && matchesLastPort(info, last)) detected.lastConnected = last.timestamp;
  return detected;
}

// Last used first (the most recent ahead), then recognised adapters; otherwise the browser's order.
export function sortPortsByRelevance<P extends DetectedPort<unknown>>(ports: readonly P[]): P[] {
  const rank = (p: P) => [p.lastConnected === undefined ? 1 : 0, -(p.lastConnected ?? 0), p.roasterInfo ? 0 : 1];
  return ports
    .map((port, index) => ({ port, index, key: rank(port) }))
    .sort((a, b) => a.key[0] - b.key[0] || a.key[1] - b.key[1] || a.key[2] - b.key[2] || a.index - b.index)
    .map((entry) => entry.port);
}

export function getRecommendedBaudRate(port: DetectedPort<unknown>, last: LastPortSettings | null): number {
  if (port.roasterInfo) return port.roasterInfo.defaultBaud;
  if (port.lastConnected !== undefined && last) return last.baudRate;
  return 9600;
}
