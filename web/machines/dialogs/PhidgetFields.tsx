// The Phidget part of the machine dialog: the board, its network server and the two thermocouple channels.
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import type { MachineForm } from '../machine-form';
import type { PhidgetChannelSettings, PhidgetSettings } from '../../roaster/phidget/phidget-settings';
import { ChoiceSelect, NumberInput, numberChoices } from './inputs';

export function PhidgetFields({ form, onChange }: { form: MachineForm; onChange: (form: MachineForm) => void }) {
  const t = useT();
  const m = (key: string) => t(`machines.phidget.${key}`);
  const c = (key: string) => t(`machines.channels.${key}`);
  const p = form.phidget;
  const set = (patch: Partial<PhidgetSettings>) => {
    const phidget = { ...p, ...patch };
    onChange({ ...form, phidget, samplingInterval: phidget.samplingInterval });
  };
  const setChannel = (role: 'bt' | 'et', patch: Partial<PhidgetChannelSettings>) => set({ [role]: { ...p[role], ...patch } });
  const deviceChoices = [
    { value: 'TMP1101', label: m('tmp1101') },
    { value: 'Phidget1048', label: m('phidget1048') },
    { value: 'TMP1200', label: m('tmp1200') },
  ];

  return (
    <fieldset className="machine-section" data-section="phidget">
      <legend>{m('title')}</legend>
      <p className="notice">{m('reminder')}</p>
      <div className="machine-grid">
        <Field label={m('deviceType')}>
          <ChoiceSelect name="phidget.deviceType" value={p.bt.deviceType} choices={deviceChoices}
            onChange={(deviceType) => set({
              bt: { ...p.bt, deviceType: deviceType as PhidgetChannelSettings['deviceType'] },
              et: { ...p.et, deviceType: deviceType as PhidgetChannelSettings['deviceType'] },
            })} />
        </Field>
        <Field label={m('serverIp')}>
          <input name="phidget.serverAddress" value={p.serverAddress} onChange={(e) => set({ serverAddress: e.target.value })} />
        </Field>
        <Field label={m('serverPort')}>
          <NumberInput name="phidget.serverPort" min={1} max={65535} value={p.serverPort} onChange={(serverPort) => set({ serverPort: serverPort ?? 8989 })} />
        </Field>
        <Field label={t('machines.connection.samplingInterval')}>
          <NumberInput name="phidget.samplingInterval" min={100} max={5000} step={100} value={p.samplingInterval}
            onChange={(samplingInterval) => set({ samplingInterval: samplingInterval ?? 500 })} />
        </Field>
      </div>
      <table className="data-table">
        <thead>
          <tr>
            <th />
            <th>{c('enabled')}</th>
            <th>{m('channel')}</th>
            <th>{m('hubPort')}</th>
            <th>{m('thermocouple')}</th>
            <th>{c('offset')}</th>
          </tr>
        </thead>
        <tbody>
          {(['bt', 'et'] as const).map((role) => (
            <tr key={role} data-role={role}>
              <th scope="row">{c(role)}</th>
              <td>
                <input type="checkbox" name={`phidget.${role}.enabled`} checked={p[role].enabled} onChange={(e) => setChannel(role, { enabled: e.target.checked })} />
              </td>
              <td>
                <ChoiceSelect name={`phidget.${role}.channel`} value={p[role].channel} choices={numberChoices([0, 1, 2, 3])}
                  onChange={(channel) => setChannel(role, { channel })} />
              </td>
              <td>
                <NumberInput name={`phidget.${role}.hubId`} min={0} value={p[role].hubId} onChange={(hubId) => setChannel(role, { hubId: hubId ?? 0 })} />
              </td>
              <td>
                <ChoiceSelect name={`phidget.${role}.thermocoupleType`} value={p[role].thermocoupleType}
                  choices={['K', 'J', 'E', 'T'].map((v) => ({ value: v, label: v }))}
                  onChange={(v) => setChannel(role, { thermocoupleType: v as PhidgetChannelSettings['thermocoupleType'] })} />
              </td>
              <td>
                <NumberInput name={`phidget.${role}.offset`} step={0.1} value={p[role].offset} onChange={(offset) => setChannel(role, { offset: offset ?? 0 })} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </fieldset>
  );
}
