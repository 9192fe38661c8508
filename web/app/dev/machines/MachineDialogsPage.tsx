// A developer page over the user's machines: the list with the active one marked, and both dialogs for new
// and existing machines, so that every save, update and delete runs against the real service.
import { useMemo, useState } from 'react';
import { createClient } from '../../../frame/cloud';
import { useT } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { ACTIVE_ROASTER_KEY, toggleActiveMachine } from '../../../machines/active-machine';
import { MachineDialog } from '../../../machines/dialogs/MachineDialog';
import { QuickAddDialog } from '../../../machines/dialogs/QuickAddDialog';
import { useMachineDelete } from '../../../machines/dialogs/use-machine-delete';
import type { MachineRow } from '../../../machines/machine-record';
import { useMachines } from '../../../machines/use-machines';
import { readLocal } from '../../../frame/storage';
import '../../../machines/dialogs/machine-dialogs.css';

type Open = { kind: 'none' } | { kind: 'machine'; row: MachineRow | null } | { kind: 'quick' };

export function MachineDialogsPage() {
  const t = useT();
  const m = (key: string) => t(`machines.devPage.${key}`);
  const { user } = useSignedIn();
  const client = useMemo(() => createClient(), []);
  const [list, { rows, loading }] = useMachines(client, user.id);
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const [active, setActive] = useState<string | null>(() => readLocal(ACTIVE_ROASTER_KEY));
  const remove = useMachineDelete(user.id);
  const close = () => setOpen({ kind: 'none' });

  const deleteRow = async (id: string) => {
    if (!(await remove(id))) return;
    list.removed(id);
    if (active === id) setActive(toggleActiveMachine(active, id));
  };

  return (
    <main className="page">
      <h1>{m('title')}</h1>
      <p className="muted">{m('lead')}</p>
      <div className="button-row machine-section__actions">
        <button type="button" className="button" name="newMachine" onClick={() => setOpen({ kind: 'machine', row: null })}>{m('add')}</button>
        <button type="button" className="button button--secondary" name="quickAdd" onClick={() => setOpen({ kind: 'quick' })}>{m('quickAdd')}</button>
      </div>
      {loading && rows.length === 0 && <p className="muted">{m('loading')}</p>}
      {!loading && rows.length === 0 && <p className="muted" data-testid="no-machines">{m('empty')}</p>}
      <ul className="machine-list" aria-label={m('title')}>
        {rows.map((row) => {
          const isActive = row.id === active;
          return (
            <li key={row.id} className={`machine-card${isActive ? ' machine-card--active' : ''}`} data-machine={row.id} data-active={isActive}>
              <h3>
                <span data-field="name">{row.name}</span>
                {isActive && <span className="badge">{m('active')}</span>}
              </h3>
              <dl className="facts">
                <dt>{m('preset')}</dt>
                <dd data-field="preset">{[row.preset, row.catalog_brand, row.catalog_model].filter(Boolean).join(' · ')}</dd>
                <dt>{m('port')}</dt>
                <dd data-field="port">{row.serial_port ?? '—'}</dd>
              </dl>
              <div className="button-row machine-section__actions">
                <button type="button" className="button button--small" name="select" onClick={() => setActive(toggleActiveMachine(active, row.id))}>
                  {m(isActive ? 'unselect' : 'select')}
                </button>
                <button type="button" className="button button--secondary button--small" name="edit" onClick={() => setOpen({ kind: 'machine', row })}>
                  {m('edit')}
                </button>
                <button type="button" className="button button--danger-outline button--small" name="delete" onClick={() => void deleteRow(row.id)}>
                  {t('machines.dialog.delete')}
                </button>
              </div>
            </li>
          );
        })}
      </ul>
      <MachineDialog
        open={open.kind === 'machine'}
        onClose={close}
        userId={user.id}
        machine={open.kind === 'machine' ? open.row : null}
        machineCount={rows.length}
        onSaved={(row, created) => (created ? list.added(row) : list.updated(row))}
        onDeleted={(id) => {
          list.removed(id);
          if (active === id) setActive(toggleActiveMachine(active, id));
        }}
      />
      <QuickAddDialog
        open={open.kind === 'quick'}
        onClose={close}
        userId={user.id}
        machines={rows}
        onSaved={(row) => {
          list.added(row);
          setActive(row.id);
        }}
      />
    </main>
  );
}
