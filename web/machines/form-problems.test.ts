import { describe, expect, it } from 'vitest';

import { formProblems } from './form-problems';
import { chooseBrand, chooseModel, newMachineForm, type MachineForm } from './machine-form';

const catalogForm = (brand: string, model: string) => chooseModel(chooseBrand(newMachineForm(), brand), brand, model);
const withBt = (form: MachineForm, patch: object): MachineForm => ({ ...form, channels: { ...form.channels, bt: { ...form.channels.bt, ...patch } } });

describe('formProblems', () => {
  it.each<[string, MachineForm]>([
    ['an S7 model (slave 0 on every channel)', catalogForm('Brambati', 'PLC')],
    ['a serial model whose BT is the slave-0 placeholder', catalogForm('Mill City Roasters', 'Phidget_&_Delta_controls_(port_on_the_right)_C')],
    ['the simulation preset', chooseBrand(newMachineForm(), 'simulation')],
    ['device ID 255', withBt(newMachineForm(), { slaveId: 255 })],
    ['blank fields, filled by the save defaults', withBt(newMachineForm(), { slaveId: undefined, address: undefined })],
  ])('accepts %s', (_, form) => {
    expect(formProblems(form)).toEqual([]);
  });

  it.each<[string, MachineForm, unknown[]]>([
    ['device ID 256', withBt(newMachineForm(), { slaveId: 256 }), [{ kind: 'deviceId', field: 'bt.slaveId', role: 'bt' }]],
    ['device ID -1', withBt(newMachineForm(), { slaveId: -1 }), [{ kind: 'deviceId', field: 'bt.slaveId', role: 'bt' }]],
    ['device ID 1.5', withBt(newMachineForm(), { slaveId: 1.5 }), [{ kind: 'deviceId', field: 'bt.slaveId', role: 'bt' }]],
    ['a negative address', withBt(newMachineForm(), { address: -3 }), [{ kind: 'address', field: 'bt.address', role: 'bt' }]],
    [
      'an extra channel on slave 300',
      { ...catalogForm('Berto', 'Autonics_Control'), extraChannels: [{ ...catalogForm('Berto', 'Autonics_Control').extraChannels[0], slaveId: 300 }] },
      [{ kind: 'deviceId', field: 'extra.0.slaveId', extraLabel: '드럼온도' }],
    ],
    // Neoroast names no factory address: the user must give one.
    ['a catalogue network model without an address', catalogForm('Neuhaus Neotec', 'Neoroast'), [{ kind: 'ipRequired', field: 'roasterIp' }]],
  ])('refuses %s', (_, form, problems) => {
    expect(formProblems(form)).toEqual(problems);
  });

  it('takes the address a user types for a model without one', () => {
    const form = catalogForm('Neuhaus Neotec', 'Neoroast');
    expect(form.network.roasterIp).toBe('');
    expect(formProblems({ ...form, network: { ...form.network, roasterIp: '10.0.0.7' } })).toEqual([]);
  });
});
