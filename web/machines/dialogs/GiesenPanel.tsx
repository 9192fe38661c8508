// The Giesen part of the machine dialog: the sub-model select, its LAN settings, how to connect, the bridge
// downloads and the S7 layout the bridge reads (shown for reference; the bridge's Giesen connect takes only
// the address and port, so none of it is stored).
import { CLOUD_URL } from '../../frame/config';
import { useT } from '../../frame/i18n';
import { chooseGiesenModel, type MachineForm } from '../machine-form';
import { getGiesenModelsByYear, type GiesenModel } from '../presets';

const BRIDGE_DOWNLOADS = [
  ['windows', 'CremaBridge-win-x64.exe'],
  ['macArm', 'CremaBridge-macos-arm64.dmg'],
  ['macIntel', 'CremaBridge-macos-x64.dmg'],
] as const;

export const bridgeDownloadUrl = (file: string) => `${CLOUD_URL}/storage/v1/object/public/downloads/${file}`;

type S7Row = [labelKey: string, db: number, start: number, type: string];

const S7_SENSORS: readonly S7Row[] = [
  ['s7Bt', 4, 10, 'REAL'],
  ['s7Et', 4, 6, 'REAL'],
  ['s7Burner', 4, 18, 'INT'],
  ['s7Pressure', 4, 20, 'INT'],
  ['s7Drum', 2, 18, 'INT'],
];
const S7_SETTINGS: readonly S7Row[] = [
  ['s7Exhaust', 2, 10, 'INT'],
  ['s7Burner', 2, 14, 'INT'],
  ['s7Pressure', 2, 16, 'INT'],
  ['s7Drum', 2, 18, 'INT'],
];

export function GiesenPanel({ form, onChange }: { form: MachineForm; onChange: (form: MachineForm) => void }) {
  const t = useT();
  const m = (key: string, values?: Record<string, string>) => t(`machines.giesen.${key}`, values);
  const groups = getGiesenModelsByYear();
  const modelLabel = (model: GiesenModel) => m(model.era === '2018+' ? 'modelAfter' : 'modelBefore', { name: model.key.split('-')[0].toUpperCase() + 'A' });
  const { network } = form;

  const s7Table = (title: string, rows: readonly S7Row[]) => (
    <table className="data-table machine-s7">
      <caption>{title}</caption>
      <thead>
        <tr>
          <th />
          <th>{m('s7Db')}</th>
          <th>{m('s7Start')}</th>
          <th>{m('s7Type')}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map(([key, db, start, type]) => (
          <tr key={`${key}-${db}-${start}`}>
            <th scope="row">{m(key)}</th>
            <td>{db}</td>
            <td>{start}</td>
            <td>{type}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );

  return (
    <fieldset className="machine-section" data-section="giesen">
      <legend>{m('model')}</legend>
      <select name="giesenModel" aria-label={m('model')} value={network.model ?? ''} onChange={(e) => onChange(chooseGiesenModel(form, e.target.value))}>
        <option value="" disabled>
          {m('model')}
        </option>
        <optgroup label={m('after2018')}>
          {groups['2018+'].map((model) => <option key={model.key} value={model.key}>{modelLabel(model)}</option>)}
        </optgroup>
        <optgroup label={m('before2018')}>
          {groups['pre-2018'].map((model) => <option key={model.key} value={model.key}>{modelLabel(model)}</option>)}
        </optgroup>
      </select>
      <div className="machine-lan">
        <strong>{m('lanTitle')}</strong>
        <dl className="facts">
          <dt>{m('roasterIp')}</dt>
          <dd data-lan="roasterIp">{network.roasterIp}</dd>
          <dt>{m('pcIp')}</dt>
          <dd data-lan="clientIp">{network.clientIp}</dd>
          <dt>{m('port')}</dt>
          <dd data-lan="port">{network.port ?? ''}</dd>
          <dt>{m('protocol')}</dt>
          <dd>{m('protocolValue')}</dd>
        </dl>
        <p className="form-hint">{m('lanNote')}</p>
        <p className="form-hint">{m('howApp')}</p>
        <p className="form-hint">{m('howWeb')}</p>
        <div className="button-row machine-section__actions">
          <span>{m('download')}:</span>
          {BRIDGE_DOWNLOADS.map(([key, file]) => (
            <a key={key} className="button button--secondary button--small" href={bridgeDownloadUrl(file)} download>
              {m(key)}
            </a>
          ))}
        </div>
      </div>
      <details className="machine-s7-panel">
        <summary>{m('s7Title')}</summary>
        <p className="form-hint">{m('s7Note')}</p>
        {s7Table(m('s7Sensors'), S7_SENSORS)}
        {s7Table(m('s7Settings'), S7_SETTINGS)}
      </details>
    </fieldset>
  );
}
