// How the machine dialog finds a serial port: the arguments of the desktop host's roaster probe, and a port
// picked in the browser's dialog, which is remembered, connected at once and asked for one BT reading. The
// transports, the diagnostics and the storage come in as parameters; the texts shown are the dialog's.
import type { ConnectContext, ConnectOutcome } from '../roaster/connection-diagnostics';
import type { PollConfig } from '../roaster/modbus-poller';
import type { ValidationResult } from '../roaster/simple-serial';
import type { DetectedPort } from '../roaster/usb-adapters';
import type { MachineForm } from './machine-form';
import { portTrialConfig, type PortTrialForm } from './poll-config';

export interface AutoDetectArgs {
  baudRate: number;
  parity: string;
  stopBits: number;
  slaveId: number;
  functionCode: number;
  address: number;
}

// The probe reads holding registers unless the BT read method names another function code.
export function autoDetectArgs(form: MachineForm): AutoDetectArgs {
  const bt = form.channels.bt;
  const digits = /^FC(\d+)$/i.exec(bt.readMethod ?? '')?.[1];
  return {
    baudRate: form.baudRate ?? 9600,
    parity: form.parity ?? 'None',
    stopBits: form.stopBits ?? 2,
    slaveId: bt.slaveId ?? 2,
    functionCode: digits ? Number(digits) : 3,
    address: bt.address ?? 1000,
  };
}

export function portTrialForm(form: MachineForm): PortTrialForm {
  const { slaveId, readMethod, address, scaleFactor } = form.channels.bt;
  return { baudRate: form.baudRate, stopBits: form.stopBits, parity: form.parity, bt: { slaveId, readMethod, address, scaleFactor } };
}

export interface ChosenPort {
  displayName: string;
  vendorId?: number;
  productId?: number;
}

// One entry per adapter kind: choosing the same vendor/product pair again does not grow the list.
export function addChosenPort(list: readonly ChosenPort[], port: ChosenPort): ChosenPort[] {
  const same = (p: ChosenPort) => p.vendorId === port.vendorId && p.productId === port.productId;
  return list.some(same) ? [...list] : [...list, port];
}

export function chosenPortOf(detected: DetectedPort<unknown>): ChosenPort {
  return { displayName: detected.displayName, vendorId: detected.info.usbVendorId, productId: detected.info.usbProductId };
}

export interface BrowserPortDeps<Port = unknown> {
  isWebSerialSupported(): boolean;
  requestPort(): Promise<DetectedPort<Port> | null>;
  detectPorts(): Promise<readonly unknown[]>;
  // `port` is the one the dialog returned: that one is opened, not an automatic pick among the granted.
  connect(config: PollConfig, auto: boolean, port: Port): Promise<boolean>;
  validateConnection(slaveId: number, functionCode: number, address: number): Promise<ValidationResult>;
  connectWithDiagnostics(context: ConnectContext, connect: () => Promise<boolean>): Promise<ConnectOutcome>;
  saveSetup(config: PollConfig): void;
  wait(ms: number): Promise<void>;
}

// The poll a connect starts holds the line for one exchange at a time, and a read that finds the line busy
// gets no answer; a roaster is only reported missing after a few tries.
const VALIDATE_ATTEMPTS = 3;
const VALIDATE_RETRY_MS = 200;

export type BrowserPortOutcome =
  | { kind: 'unsupported' }
  | { kind: 'cancelled'; noPortGranted: boolean }
  | { kind: 'error'; message: string }
  | { kind: 'connectFailed'; port: ChosenPort }
  | { kind: 'verified'; port: ChosenPort; value: number }
  // `error` is the text of a read that failed outright; a roaster that does not answer has none.
  | { kind: 'notFound'; port: ChosenPort; error: string | null };

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export async function chooseBrowserPort<Port>(form: MachineForm, deps: BrowserPortDeps<Port>): Promise<BrowserPortOutcome> {
  if (!deps.isWebSerialSupported()) return { kind: 'unsupported' };
  let detected: DetectedPort<Port> | null;
  try {
    detected = await deps.requestPort();
  } catch (error) {
    return { kind: 'error', message: messageOf(error) };
  }
  if (!detected) return { kind: 'cancelled', noPortGranted: (await deps.detectPorts()).length === 0 };
  const port = chosenPortOf(detected);
  const config = portTrialConfig(portTrialForm(form));
  deps.saveSetup(config);
  const context: ConnectContext = { path: 'web_serial' };
  if (form.catalogBrand) context.brand = form.catalogBrand;
  if (form.catalogModel) context.model = form.catalogModel;
  const linked = await deps.connectWithDiagnostics(context, () => deps.connect(config, true, detected.port));
  if (!linked.ok) return { kind: 'connectFailed', port };
  const bt = config.bt!;
  try {
    for (let attempt = 1; ; attempt += 1) {
      const result = await deps.validateConnection(bt.slaveId, bt.functionCode, bt.address);
      if (result.valid) return { kind: 'verified', port, value: result.value };
      if (attempt === VALIDATE_ATTEMPTS) return { kind: 'notFound', port, error: null };
      await deps.wait(VALIDATE_RETRY_MS);
    }
  } catch (error) {
    return { kind: 'notFound', port, error: messageOf(error) || null };
  }
}
