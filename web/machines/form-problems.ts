// What the machine dialog refuses to save, in its own words rather than the browser's bubbles: a device ID
// outside 0–255 (0 is a catalogue placeholder and S7's own), an address below 0 or not whole, and a catalogue
// network model without the roaster's address (rows without a factory address prefill none).
import type { MachineForm } from './machine-form';
import { CHANNEL_ROLES, type ChannelRole } from './machine-record';

export type FormProblem =
  | { kind: 'deviceId' | 'address'; field: string; role: ChannelRole }
  | { kind: 'deviceId' | 'address'; field: string; extraLabel: string }
  | { kind: 'ipRequired'; field: 'roasterIp' };

const isWhole = (value: number) => Number.isInteger(value);
const badDeviceId = (value: number | undefined) => value !== undefined && !(isWhole(value) && value >= 0 && value <= 255);
const badAddress = (value: number | undefined) => value !== undefined && !(isWhole(value) && value >= 0);

export function formProblems(form: MachineForm): FormProblem[] {
  const problems: FormProblem[] = [];
  if (form.preset !== 'phidget') {
    for (const role of CHANNEL_ROLES) {
      const { slaveId, address } = form.channels[role];
      if (badDeviceId(slaveId)) problems.push({ kind: 'deviceId', field: `${role}.slaveId`, role });
      if (badAddress(address)) problems.push({ kind: 'address', field: `${role}.address`, role });
    }
    form.extraChannels.forEach((c, i) => {
      if (badDeviceId(c.slaveId)) problems.push({ kind: 'deviceId', field: `extra.${i}.slaveId`, extraLabel: c.label });
      if (badAddress(c.address)) problems.push({ kind: 'address', field: `extra.${i}.address`, extraLabel: c.label });
    });
  }
  if (form.preset === 'catalog' && form.connectionType === 'tcp' && !form.network.roasterIp.trim()) {
    problems.push({ kind: 'ipRequired', field: 'roasterIp' });
  }
  return problems;
}
