// The bridge socket's messages at protocol version 1, both directions, and the roaster target a "connect"
// carries. Shapes only; bridge-client.ts decides when each is sent.
import type { RegisterEncoding } from './catalog';
import type { ByteOrder } from './modbus-frame';
import type { S7Config } from './s7-config';

export const BRIDGE_URL = 'ws://localhost:8765';
export const BRIDGE_STATUS_URL = 'http://localhost:3030';
export const BRIDGE_PROTOCOL_VERSION = 1;

export type BridgeProtocol = 'modbus-tcp' | 's7' | 'kaleido';
export type BridgeControl = 'gas' | 'airflow' | 'drumSpeed';

export interface ModbusRoleRead {
  functionCode: number;
  address: number;
  scale: number;
  slaveId?: number;
  unit?: string;
  // The register's type; a bridge that does not know these fields reads one signed word.
  dataType?: 'int' | 'float';
  encoding?: RegisterEncoding;
  byteOrder?: ByteOrder;
}

export interface ModbusExtraRead extends ModbusRoleRead {
  key: string;
}

export interface ModbusReadPlan {
  slaveId?: number;
  bt?: ModbusRoleRead;
  et?: ModbusRoleRead;
  burner?: ModbusRoleRead;
  pressure?: ModbusRoleRead;
  drumSpeed?: ModbusRoleRead;
  damper?: ModbusRoleRead;
  extras?: ModbusExtraRead[];
}

export interface BridgeTargetOptions {
  protocol?: BridgeProtocol;
  registers?: ModbusReadPlan;
  s7Config?: S7Config;
}

export type PageMessage =
  | { type: 'hello'; protocolVersion: number }
  | ({ type: 'connect'; ip: string; port: number } & BridgeTargetOptions)
  | { type: 'disconnect' }
  | { type: 'control'; control: BridgeControl; value: number };

export interface ControlAck {
  control: string;
  value: number;
  ok: boolean;
  verified: boolean;
  message?: string;
}

// A frame from the bridge as an object with a text `type`; null for anything else.
export function parseBridgeFrame(data: unknown): Record<string, unknown> & { type: string } | null {
  if (typeof data !== 'string') return null;
  try {
    const value: unknown = JSON.parse(data);
    if (value && typeof value === 'object' && !Array.isArray(value) && typeof (value as { type?: unknown }).type === 'string') {
      return value as Record<string, unknown> & { type: string };
    }
  } catch {
    // not JSON
  }
  return null;
}

export function connectMessage(ip: string, port: number, options: BridgeTargetOptions = {}): PageMessage {
  const message: PageMessage = { type: 'connect', ip, port };
  if (options.protocol) message.protocol = options.protocol;
  if (options.registers) message.registers = options.registers;
  if (options.s7Config) message.s7Config = options.s7Config;
  return message;
}
