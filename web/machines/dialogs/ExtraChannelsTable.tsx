// The extra channels of a Modbus machine: up to eight rows, added by hand or copied from the catalogue.
import { useT } from '../../frame/i18n';
import { addExtraChannel, canAddExtraChannel, removeExtraChannel, type MachineForm } from '../machine-form';
import { decimalsFromScale, MAX_EXTRA_CHANNELS, type MachineExtraChannel } from '../machine-record';
import { ChoiceSelect, NumberInput, numberChoices } from './inputs';

const SCALE_OF_DECIMALS = [1, 0.1, 0.01];

export function ExtraChannelsTable({ form, onChange, invalid }: { form: MachineForm; onChange: (form: MachineForm) => void; invalid?: ReadonlySet<string> }) {
  const t = useT();
  const m = (key: string, values?: Record<string, number>) => t(`machines.extra.${key}`, values);
  const set = (index: number, patch: Partial<MachineExtraChannel>) =>
    onChange({ ...form, extraChannels: form.extraChannels.map((c, i) => (i === index ? { ...c, ...patch } : c)) });
  const canAdd = canAddExtraChannel(form);

  return (
    <fieldset className="machine-section">
      <legend>{m('title')}</legend>
      {form.extraChannels.length > 0 && (
        <div className="table-scroll">
          <table className="data-table machine-extras">
            <thead>
              <tr>
                <th>{m('enabled')}</th>
                <th>{m('label')}</th>
                <th>{m('address')}</th>
                <th>{m('slave')}</th>
                <th>{m('function')}</th>
                <th>{m('decimals')}</th>
                <th>{m('unit')}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {form.extraChannels.map((c, i) => (
                <tr key={`${c.key}-${i}`} data-extra={c.key}>
                  <td>
                    <input type="checkbox" name={`extra.${i}.enabled`} aria-label={m('enabled')} checked={c.enabled !== false}
                      onChange={(e) => set(i, { enabled: e.target.checked })} />
                  </td>
                  <td>
                    <input name={`extra.${i}.label`} aria-label={m('label')} placeholder={m('labelPlaceholder')}
                      value={c.label}
                      onChange={(e) => set(i, { label: e.target.value })} />
                  </td>
                  <td>
                    <NumberInput name={`extra.${i}.address`} aria-label={m('address')} min={0} value={c.address}
                      aria-invalid={invalid?.has(`extra.${i}.address`) || undefined}
                      onChange={(address) => set(i, { address: address ?? 0 })} />
                  </td>
                  <td>
                    <NumberInput name={`extra.${i}.slaveId`} aria-label={m('slave')} min={0} max={255} value={c.slaveId}
                      aria-invalid={invalid?.has(`extra.${i}.slaveId`) || undefined}
                      onChange={(slaveId) => set(i, { slaveId: slaveId ?? 0 })} />
                  </td>
                  <td>
                    <ChoiceSelect name={`extra.${i}.functionCode`} aria-label={m('function')} value={c.functionCode} choices={numberChoices([3, 4])}
                      onChange={(functionCode) => set(i, { functionCode })} />
                  </td>
                  <td>
                    <ChoiceSelect name={`extra.${i}.decimals`} aria-label={m('decimals')} value={decimalsFromScale(c.scaleFactor)}
                      choices={numberChoices([0, 1, 2])} onChange={(d) => set(i, { scaleFactor: SCALE_OF_DECIMALS[d] ?? 1 })} />
                  </td>
                  <td>
                    <input name={`extra.${i}.unit`} aria-label={m('unit')} value={c.unit} onChange={(e) => set(i, { unit: e.target.value })} />
                  </td>
                  <td>
                    <button type="button" className="button button--text" onClick={() => onChange(removeExtraChannel(form, i))}>
                      {m('remove')}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div className="button-row machine-section__actions">
        {!canAdd && <span className="form-hint">{m('limit', { max: MAX_EXTRA_CHANNELS })}</span>}
        <button type="button" className="button button--secondary" name="addExtraChannel" disabled={!canAdd} onClick={() => onChange(addExtraChannel(form))}>
          + {m('add')}
        </button>
      </div>
    </fieldset>
  );
}
