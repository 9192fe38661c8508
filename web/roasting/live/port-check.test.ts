import { describe, expect, it } from 'vitest';
import type { StoredMachine } from '../../machines/machine-record';
import type { ValidationResult } from '../../roaster/simple-serial';
import { btRegisterOf, checkPickedPort, type BtRegister } from './port-check';

const row = (bt_settings: StoredMachine['bt_settings']): StoredMachine => ({ bt_enabled: true, bt_settings });

describe('btRegisterOf', () => {
  it.each([
    ['no settings', null, null],
    ['settings without a register', { decimals: 1 }, null],
    ['address only: slave 1, holding registers', { address: 1000 }, { slaveId: 1, functionCode: 3, address: 1000 }],
    ['slave 0 placeholder', { slaveId: 0, readMethod: 'FC4' }, { slaveId: 1, functionCode: 4, address: 0 }],
    ['input registers by name', { slaveId: 2, readMethod: 'input', address: 5 }, { slaveId: 2, functionCode: 4, address: 5 }],
    ['function code wins over the method', { slaveId: 3, functionCode: 4, readMethod: 'holding', address: 7 }, { slaveId: 3, functionCode: 4, address: 7 }],
  ])('%s', (_name, settings, expected) => {
    expect(btRegisterOf(row(settings))).toEqual(expected);
  });
});

describe('checkPickedPort', () => {
  function deps(connected: boolean, answers: Array<ValidationResult | Error>) {
    const log: string[] = [];
    const reads: BtRegister[] = [];
    return {
      log,
      reads,
      deps: {
        connect: async () => (log.push('connect'), connected),
        wait: async (ms: number) => void log.push(`wait ${ms}`),
        validate: async (register: BtRegister) => {
          log.push('read');
          reads.push(register);
          const answer = answers.shift() ?? { valid: false, error: 'No response' };
          if (answer instanceof Error) throw answer;
          return answer;
        },
      },
    };
  }
  const bertoBt = row({ slaveId: 1, functionCode: 4, address: 1000, decimals: 1 });

  it('reads the profile register 200 ms after connecting', async () => {
    const run = deps(true, [{ valid: true, value: 1874 }]);
    expect(await checkPickedPort(bertoBt, run.deps)).toEqual({ kind: 'verified', value: 1874 });
    expect(run.log).toEqual(['connect', 'wait 200', 'read']);
    expect(run.reads).toEqual([{ slaveId: 1, functionCode: 4, address: 1000 }]);
  });

  it('tries again while the poll holds the line, and gives up after three reads', async () => {
    const late = deps(true, [{ valid: false, error: 'No response' }, { valid: true, value: 5 }]);
    expect(await checkPickedPort(bertoBt, late.deps)).toEqual({ kind: 'verified', value: 5 });
    const silent = deps(true, []);
    expect(await checkPickedPort(bertoBt, silent.deps)).toEqual({ kind: 'failed', error: null });
    expect(silent.log.filter((step) => step === 'read')).toHaveLength(3);
  });

  it.each([
    ['a failed connect reads nothing', false, bertoBt, { kind: 'connectFailed' }],
    ['a profile without a BT register stays connected unchecked', true, row(null), { kind: 'noBtConfig' }],
  ])('%s', async (_name, connected, profile, expected) => {
    const run = deps(connected, [{ valid: true, value: 1 }]);
    expect(await checkPickedPort(profile, run.deps)).toEqual(expected);
    expect(run.reads).toEqual([]);
  });

  it("passes the reader's own error on", async () => {
    const run = deps(true, [new Error('The device has been lost.')]);
    expect(await checkPickedPort(bertoBt, run.deps)).toEqual({ kind: 'failed', error: 'The device has been lost.' });
  });
});
