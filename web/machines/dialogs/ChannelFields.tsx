// The sensor settings of a Modbus machine: one row per role (BT, ET, airflow, drum speed, gas).
import { useT } from '../../frame/i18n';
import type { MachineForm } from '../machine-form';
import { CHANNEL_ROLES, type ChannelRole, type MachineChannel } from '../machine-record';
import { ChoiceSelect, NumberInput, numberChoices } from './inputs';

const UNITS = [
  { value: 'C', label: '°C' },
  { value: 'F', label: '°F' },
  { value: '%', label: '%' },
  { value: 'Hz', label: 'Hz' },
  { value: 'rpm', label: 'rpm' },
  { value: 'Pa', label: 'Pa' },
];

const RANGE_PLACEHOLDERS: Partial<Record<ChannelRole, [string, string]>> = { air: ['80', '150'], drum: ['36', '51'], gas: ['0', '100'] };

export function ChannelFields({ form, onChange, invalid }: { form: MachineForm; onChange: (form: MachineForm) => void; invalid?: ReadonlySet<string> }) {
  const t = useT();
  const m = (key: string) => t(`machines.channels.${key}`);
  const set = (role: ChannelRole, patch: Partial<MachineChannel>) =>
    onChange({ ...form, channels: { ...form.channels, [role]: { ...form.channels[role], ...patch } } });

  return (
    <fieldset className="machine-section">
      <legend>{m('title')}</legend>
      <div className="table-scroll">
        <table className="data-table machine-channels">
          <thead>
            <tr>
              <th />
              <th>{m('enabled')}</th>
              <th>{m('readMethod')}</th>
              <th>{m('deviceId')}</th>
              <th>{m('address')}</th>
              <th>{m('decimals')}</th>
              <th>{m('offset')}</th>
              <th>{m('dataType')}</th>
              <th>{m('unit')}</th>
              <th>{m('min')}</th>
              <th>{m('max')}</th>
            </tr>
          </thead>
          <tbody>
            {CHANNEL_ROLES.map((role) => {
              const c = form.channels[role];
              const control = RANGE_PLACEHOLDERS[role];
              const label = `${m(role)} `;
              return (
                <tr key={role} data-role={role}>
                  <th scope="row">{m(role)}</th>
                  <td>
                    <input type="checkbox" name={`${role}.enabled`} aria-label={label + m('enabled')} checked={c.enabled ?? false}
                      onChange={(e) => set(role, { enabled: e.target.checked })} />
                  </td>
                  <td>
                    <ChoiceSelect name={`${role}.readMethod`} aria-label={label + m('readMethod')} value={c.readMethod}
                      choices={[{ value: 'FC3', label: 'FC3' }, { value: 'FC4', label: 'FC4' }]} onChange={(readMethod) => set(role, { readMethod })} />
                  </td>
                  <td>
                    <NumberInput name={`${role}.slaveId`} aria-label={label + m('deviceId')} min={0} max={255} value={c.slaveId}
                      aria-invalid={invalid?.has(`${role}.slaveId`) || undefined}
                      onChange={(slaveId) => set(role, { slaveId })} />
                  </td>
                  <td>
                    <NumberInput name={`${role}.address`} aria-label={label + m('address')} min={0} value={c.address}
                      aria-invalid={invalid?.has(`${role}.address`) || undefined}
                      onChange={(address) => set(role, { address })} />
                  </td>
                  <td>
                    <ChoiceSelect name={`${role}.decimals`} aria-label={label + m('decimals')} value={c.decimals} choices={numberChoices([0, 1, 2])}
                      onChange={(decimals) => set(role, { decimals })} />
                  </td>
                  <td>
                    <NumberInput name={`${role}.offset`} aria-label={label + m('offset')} step="any" value={c.offset}
                      onChange={(offset) => set(role, { offset })} />
                  </td>
                  <td>
                    <ChoiceSelect name={`${role}.dataType`} aria-label={label + m('dataType')} value={c.dataType}
                      choices={[{ value: 'int', label: m('integer') }, { value: 'float', label: m('float') }]}
                      onChange={(dataType) => set(role, { dataType: dataType as MachineChannel['dataType'] })} />
                  </td>
                  {control ? (
                    <>
                      <td>
                        <ChoiceSelect name={`${role}.unit`} aria-label={label + m('unit')} value={c.unit} choices={UNITS} onChange={(unit) => set(role, { unit })} />
                      </td>
                      <td>
                        <NumberInput name={`${role}.min`} aria-label={label + m('min')} step="any" placeholder={control[0]} value={c.min}
                          onChange={(min) => set(role, { min })} />
                      </td>
                      <td>
                        <NumberInput name={`${role}.max`} aria-label={label + m('max')} step="any" placeholder={control[1]} value={c.max}
                          onChange={(max) => set(role, { max })} />
                      </td>
                    </>
                  ) : (
                    <td colSpan={3} />
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </fieldset>
  );
}
