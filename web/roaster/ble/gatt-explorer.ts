// Walks a Bluetooth device for the diagnostic page: every primary service and characteristic, notifications
// from each that offers them, one read of each readable one, and writes to the writable ones. What happens is
// reported as events; the page words them.
import { formatValue, propertyList, shortUuid, toHex, type ServiceUuid } from './ble-format';
import type { BleCharacteristic, BleDevice, BluetoothLike } from './web-bluetooth';

export type GattStep = 'request' | 'connect' | 'services' | 'characteristics' | 'notify' | 'read' | 'write';

export type GattEvent =
  | { kind: 'device'; name: string; id: string }
  | { kind: 'connected' }
  | { kind: 'service'; uuid: string }
  | { kind: 'characteristic'; uuid: string; properties: string }
  | { kind: 'subscribed'; uuid: string }
  | { kind: 'notification'; uuid: string; value: string }
  | { kind: 'read'; uuid: string; value: string }
  | { kind: 'written'; uuid: string; hex: string; withoutResponse: boolean }
  | { kind: 'disconnected' }
  | { kind: 'failed'; step: GattStep; uuid?: string; message: string };

export interface WritableCharacteristic {
  label: string;
  characteristic: BleCharacteristic;
}

export interface GattSession {
  device: BleDevice;
  writable: WritableCharacteristic[];
  write(target: WritableCharacteristic, bytes: Uint8Array): Promise<boolean>;
  disconnect(): void;
}

const messageOf = (error: unknown) => (error instanceof Error ? `${error.name}: ${error.message}` : String(error));

// Resolves null when no device was chosen or its GATT server could not be reached (already reported).
export async function exploreDevice(
  bluetooth: BluetoothLike,
  services: ServiceUuid[],
  report: (event: GattEvent) => void,
): Promise<GattSession | null> {
  let device: BleDevice;
  try {
    device = await bluetooth.requestDevice({ acceptAllDevices: true, optionalServices: services });
  } catch (error) {
    report({ kind: 'failed', step: 'request', message: messageOf(error) });
    return null;
  }
  report({ kind: 'device', name: device.name ?? '', id: device.id });
  device.addEventListener('gattserverdisconnected', () => report({ kind: 'disconnected' }));
  const gatt = device.gatt;
  if (!gatt) {
    report({ kind: 'failed', step: 'connect', message: 'GATT server unavailable' });
    return null;
  }
  try {
    await gatt.connect();
  } catch (error) {
    report({ kind: 'failed', step: 'connect', message: messageOf(error) });
    return null;
  }
  report({ kind: 'connected' });
  const writable: WritableCharacteristic[] = [];
  try {
    for (const service of await gatt.getPrimaryServices()) {
      report({ kind: 'service', uuid: shortUuid(service.uuid) });
      try {
        for (const characteristic of await service.getCharacteristics()) {
          await visit(characteristic, report);
          const { write, writeWithoutResponse } = characteristic.properties;
          if (write || writeWithoutResponse) {
            writable.push({ label: `${shortUuid(service.uuid)} / ${shortUuid(characteristic.uuid)}`, characteristic });
          }
        }
      } catch (error) {
        report({ kind: 'failed', step: 'characteristics', uuid: shortUuid(service.uuid), message: messageOf(error) });
      }
    }
  } catch (error) {
    report({ kind: 'failed', step: 'services', message: messageOf(error) });
  }
  return {
    device,
    writable,
    write: (target, bytes) => write(target.characteristic, bytes, report),
    disconnect: () => {
      if (gatt.connected) gatt.disconnect();
    },
  };
}

async function visit(characteristic: BleCharacteristic, report: (event: GattEvent) => void): Promise<void> {
  const uuid = shortUuid(characteristic.uuid);
  const { notify, indicate, read } = characteristic.properties;
  report({ kind: 'characteristic', uuid, properties: propertyList(characteristic.properties) });
  // Browsers also fire a value change for a read; that value is logged once, as the read.
  let reading = false;
  if (notify || indicate) {
    characteristic.addEventListener('characteristicvaluechanged', () => {
      if (reading || !characteristic.value) return;
      report({ kind: 'notification', uuid, value: formatValue(characteristic.value) });
    });
    try {
      await characteristic.startNotifications();
      report({ kind: 'subscribed', uuid });
    } catch (error) {
      report({ kind: 'failed', step: 'notify', uuid, message: messageOf(error) });
    }
  }
  if (read) {
    reading = true;
    try {
      report({ kind: 'read', uuid, value: formatValue(await characteristic.readValue()) });
    } catch (error) {
      report({ kind: 'failed', step: 'read', uuid, message: messageOf(error) });
    } finally {
      reading = false;
    }
  }
}

async function write(
  characteristic: BleCharacteristic,
  bytes: Uint8Array,
  report: (event: GattEvent) => void,
): Promise<boolean> {
  const uuid = shortUuid(characteristic.uuid);
  const withoutResponse =
    !!characteristic.properties.writeWithoutResponse && !!characteristic.writeValueWithoutResponse;
  try {
    if (withoutResponse) await characteristic.writeValueWithoutResponse!(bytes);
    else if (characteristic.writeValueWithResponse) await characteristic.writeValueWithResponse(bytes);
    else if (characteristic.writeValue) await characteristic.writeValue(bytes);
    else throw new Error('write not supported');
    report({ kind: 'written', uuid, hex: toHex(bytes), withoutResponse });
    return true;
  } catch (error) {
    report({ kind: 'failed', step: 'write', uuid, message: messageOf(error) });
    return false;
  }
}
