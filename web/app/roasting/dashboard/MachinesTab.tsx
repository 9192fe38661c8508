// The roaster link tab: the user's machines as cards with the live-monitor switch and delete, or the empty state.
import { LocaleLink, useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import type { MachineRow } from '../../../machines/machine-record';
import { getPresetConfig } from '../../../machines/presets';

export function MachinesTab({ machines, activeId, onToggle, onAdd, onEdit, onDelete }: {
  machines: readonly MachineRow[];
  activeId: string | null;
  onToggle: (id: string) => void;
  onAdd: () => void;
  onEdit: (row: MachineRow) => void;
  onDelete: (id: string) => void;
}) {
  const t = useT();
  const m = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.machines.${key}`, values);
  return (
    <section className="dash-machines" data-testid="dash-machines">
      <div className="dash-toolbar">
        <h2>{m('title')}</h2>
        {machines.length > 0 && <button type="button" className="button" onClick={onAdd}>{m('add')}</button>}
      </div>
      {machines.length === 0 ? (
        <div className="card dash-empty-machines" data-testid="dash-machines-empty">
          <p>{m('empty')}</p>
          <button type="button" className="button" onClick={onAdd}>{m('registerFirst')}</button>
        </div>
      ) : (
        <div className="dash-machine-cards">
          {machines.map((machine) => (
            <article key={machine.id} className="card dash-machine" data-testid="dash-machine-card">
              <h3>{machine.name}</h3>
              <p className="muted">{m('registered', { date: new Date(machine.created_at).toLocaleDateString(intlLocale()) })}</p>
              <p>{m('tempUnit', { unit: machine.temp_unit })}</p>
              <p>{getPresetConfig(machine.preset)?.label ?? machine.preset} · {m('baud', { baud: machine.baud_rate })}</p>
              <label className="dash-switch">
                <input type="checkbox" role="switch" checked={activeId === machine.id} onChange={() => onToggle(machine.id)} />
                {m('monitor')}
              </label>
              <div className="button-row">
                <button type="button" className="button button--secondary" onClick={() => onEdit(machine)}>{m('edit')}</button>
                <button type="button" className="button button--danger-outline" onClick={() => onDelete(machine.id)}>{m('delete')}</button>
              </div>
            </article>
          ))}
        </div>
      )}
      <aside className="card dash-help">
        <h3>{m('helpTitle')}</h3>
        <p className="muted">{m('helpText')}</p>
        <LocaleLink to="/guides">{m('helpLink')}</LocaleLink>
      </aside>
    </section>
  );
}
