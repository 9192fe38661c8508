import { describe, expect, it } from 'vitest';
import type { PollConfig } from '../roaster/modbus-poller';
import type { ValidationResult } from '../roaster/simple-serial';
import { describePort } from '../roaster/usb-adapters';
import { chooseBrand, chooseModel, newMachineForm, type MachineForm } from './machine-form';
import { addChosenPort, autoDetectArgs, chooseBrowserPort, type BrowserPortDeps } from './port-setup';

const withBt = (bt: MachineForm['channels']['bt'], extra: Partial<MachineForm> = {}): MachineForm => {
  const form = newMachineForm();
  return { ...form, ...extra, channels: { ...form.channels, bt } };
};

describe('autoDetectArgs', () => {
  it.each([
    ['the Autonics start', newMachineForm(), { baudRate: 9600, parity: 'None', stopBits: 2, slaveId: 2, functionCode: 4, address: 1000 }],
    ['blank BT fields', withBt({}), { baudRate: 9600, parity: 'None', stopBits: 2, slaveId: 2, functionCode: 3, address: 1000 }],
    ['an older read method', withBt({ readMethod: 'input', slaveId: 7, address: 0 }), { slaveId: 7, functionCode: 3, address: 0 }],
    ['the form line settings', withBt({ readMethod: 'FC4' }, { baudRate: 19200, parity: 'Even', stopBits: 1 }),
      { baudRate: 19200, parity: 'Even', stopBits: 1, functionCode: 4 }],
  ] as const)('%s', (_, form, expected) => {
    expect(autoDetectArgs(form)).toMatchObject(expected);
  });
});

describe('addChosenPort', () => {
  it('keeps one entry per vendor/product pair', () => {
    const ftdi = { displayName: 'FTDI FT232R (FTDI FT232R chip)', vendorId: 0x0403, productId: 0x6001 };
    const ch340 = { displayName: 'CH340 (WCH CH340)', vendorId: 0x1a86, productId: 0x7523 };
    const once = addChosenPort([], ftdi);
    expect(addChosenPort(once, { ...ftdi })).toEqual([ftdi]);
    expect(addChosenPort(once, ch340)).toEqual([ftdi, ch340]);
  });
});

const chosenPort = { name: 'the FTDI adapter the dialog hands out' };

// A browser whose dialog hands out one FTDI adapter (or nothing), and a link that opens and answers as told.
function browser(options: { supported?: boolean; choose?: boolean | Error; granted?: number; opens?: boolean; answers?: readonly (ValidationResult | Error)[] }) {
  const calls = { saved: [] as PollConfig[], connected: [] as [PollConfig, boolean][], ports: [] as unknown[], validated: [] as number[][], contexts: [] as unknown[], waits: [] as number[] };
  const answers = [...(options.answers ?? [{ valid: true, value: 1874 }])];
  const deps: BrowserPortDeps = {
    isWebSerialSupported: () => options.supported ?? true,
    requestPort: async () => {
      if (options.choose instanceof Error) throw options.choose;
      return options.choose === false ? null : describePort(chosenPort, { usbVendorId: 0x0403, usbProductId: 0x6001 }, 0, null);
    },
    detectPorts: async () => Array.from({ length: options.granted ?? 0 }),
    connect: async (config, auto, port) => {
      calls.connected.push([config, auto]);
      calls.ports.push(port);
      return options.opens ?? true;
    },
    validateConnection: async (...args) => {
      calls.validated.push(args);
      const answer = answers.length > 1 ? answers.shift()! : answers[0];
      if (answer instanceof Error) throw answer;
      return answer;
    },
    connectWithDiagnostics: async (context, connect) => {
      calls.contexts.push(context);
      return (await connect()) ? { ok: true } : { ok: false, reason: 'unknown' };
    },
    saveSetup: (config) => calls.saved.push(config),
    wait: async (ms) => {
      calls.waits.push(ms);
    },
  };
  return { deps, calls };
}

const ftdi = { displayName: 'FTDI FT232R (FTDI FT232R chip)', vendorId: 0x0403, productId: 0x6001 };

describe('chooseBrowserPort', () => {
  it('saves the trial setup, connects automatically on the web serial path and reads BT once', async () => {
    const { deps, calls } = browser({});
    const form = { ...chooseModel(chooseBrand(newMachineForm(), 'Berto'), 'Berto', 'Autonics_Control'), baudRate: 19200, parity: 'Even' as const };
    expect(await chooseBrowserPort(form, deps)).toEqual({ kind: 'verified', port: ftdi, value: 1874 });
    const trial = calls.saved[0];
    expect(trial).toMatchObject({ baudRate: 19200, dataBits: 8, parity: 'even', samplingInterval: 1000 });
    expect(calls.connected).toEqual([[trial, true]]);
    // The port the dialog returned is the one opened, not whichever granted port an automatic pick finds.
    expect(calls.ports).toEqual([chosenPort]);
    expect(calls.contexts).toEqual([{ path: 'web_serial', brand: 'Berto', model: 'Autonics_Control' }]);
    expect(calls.validated).toEqual([[trial.bt!.slaveId, trial.bt!.functionCode, trial.bt!.address]]);
  });

  it.each([
    ['no Web Serial', { supported: false }, { kind: 'unsupported' }],
    ['a cancelled dialog with nothing granted', { choose: false }, { kind: 'cancelled', noPortGranted: true }],
    ['a cancelled dialog with a port granted before', { choose: false, granted: 1 }, { kind: 'cancelled', noPortGranted: false }],
    ['a refused dialog', { choose: new Error('Access denied.') }, { kind: 'error', message: 'Access denied.' }],
    ['a port that does not open', { opens: false }, { kind: 'connectFailed', port: ftdi }],
    ['a read that throws', { answers: [new Error('')] }, { kind: 'notFound', port: ftdi, error: null }],
    ['a read that throws with a reason', { answers: [new Error('The device has been lost.')] }, { kind: 'notFound', port: ftdi, error: 'The device has been lost.' }],
  ] as const)('%s', async (_, options, outcome) => {
    const { deps, calls } = browser(options);
    expect(await chooseBrowserPort(newMachineForm(), deps)).toEqual(outcome);
    if (outcome.kind === 'unsupported' || outcome.kind === 'cancelled' || outcome.kind === 'error') {
      expect([calls.saved, calls.connected]).toEqual([[], []]);
    }
  });

  it('asks a few times before reporting a silent roaster, and takes an answer that comes late', async () => {
    const silent = browser({ answers: [{ valid: false, error: 'No response' }] });
    expect(await chooseBrowserPort(newMachineForm(), silent.deps)).toEqual({ kind: 'notFound', port: ftdi, error: null });
    expect([silent.calls.validated.length, silent.calls.waits]).toEqual([3, [200, 200]]);

    const late = browser({ answers: [{ valid: false, error: 'No response' }, { valid: true, value: 1900 }] });
    expect(await chooseBrowserPort(newMachineForm(), late.deps)).toEqual({ kind: 'verified', port: ftdi, value: 1900 });
    expect(late.calls.validated).toHaveLength(2);
  });
});
