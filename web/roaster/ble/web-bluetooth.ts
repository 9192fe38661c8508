// The part of Web Bluetooth the diagnostic page uses (the DOM library has no types for it).
import type { CharacteristicProperties, ServiceUuid } from './ble-format';

export interface BleCharacteristic extends EventTarget {
  readonly uuid: string;
  readonly properties: CharacteristicProperties;
  readonly value?: DataView | null;
  startNotifications(): Promise<unknown>;
  readValue(): Promise<DataView>;
  writeValue?(value: Uint8Array): Promise<void>;
  writeValueWithResponse?(value: Uint8Array): Promise<void>;
  writeValueWithoutResponse?(value: Uint8Array): Promise<void>;
}

export interface BleService {
  readonly uuid: string;
  getCharacteristics(): Promise<BleCharacteristic[]>;
}

export interface BleGattServer {
  readonly connected: boolean;
  connect(): Promise<BleGattServer>;
  disconnect(): void;
  getPrimaryServices(): Promise<BleService[]>;
}

export interface BleDevice extends EventTarget {
  readonly id: string;
  readonly name?: string | null;
  readonly gatt?: BleGattServer | null;
}

export interface BluetoothLike {
  requestDevice(options: { acceptAllDevices: true; optionalServices: ServiceUuid[] }): Promise<BleDevice>;
}

export function webBluetooth(): BluetoothLike | null {
  if (typeof navigator === 'undefined') return null;
  return (navigator as Navigator & { bluetooth?: BluetoothLike }).bluetooth ?? null;
}
