// The dashboard's logs tab: statistics, search and filters over the loaded logs, pages of 20, selection with
// compare and delete, and the place of the live monitor above the list.
import { useMemo, useState, type ReactNode } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../../frame/Dialog';
import { LocaleLink, useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useToast } from '../../../frame/toasts';
import { useWeightUnit } from '../../../frame/weight-unit';
import { deleteLogsByIds } from '../../../roast-log/delete-logs';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import { CompareDialog } from '../compare/CompareDialog';
import { PlanEditorDialog } from '../plan/PlanEditorDialog';
import { COMPARE_MAX, filterLogs, logPage, logStatistics, machineNames, NO_FILTER, type DashboardLog, type LogFilter } from './dashboard-logs';

type Confirm = { kind: 'one'; log: DashboardLog } | { kind: 'bulk' } | null;

// The column holds 0 when no temperature was taken.
const temperature = (value: number | null) => (value ? `${value}°C` : '-');

export function LogsTab({ client, userId, logs, failed, onDeleted, liveMonitor }: {
  client: SupabaseClient;
  userId: string;
  logs: readonly DashboardLog[];
  failed: boolean;
  onDeleted: (ids: readonly string[]) => void;
  liveMonitor?: ReactNode;
}) {
  const t = useT();
  const d = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.logs.${key}`, values);
  const { fmt, fmtKg } = useWeightUnit();
  const { showSuccess, showError } = useToast();
  const [filter, setFilter] = useState<LogFilter>(NO_FILTER);
  const [requestedPage, setRequestedPage] = useState(1);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [confirm, setConfirm] = useState<Confirm>(null);
  const [comparing, setComparing] = useState(false);
  const [planning, setPlanning] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const stats = useMemo(() => logStatistics(logs, new Date()), [logs]);
  const machines = useMemo(() => machineNames(logs), [logs]);
  const filtered = useMemo(() => filterLogs(logs, filter), [logs, filter]);
  const page = logPage(filtered, requestedPage);
  const change = (patch: Partial<LogFilter>) => {
    setFilter((current) => ({ ...current, ...patch }));
    setRequestedPage(1);
  };
  const allSelected = filtered.length > 0 && filtered.every((log) => selected.has(log.id));
  const toggle = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const forget = (ids: readonly string[]) => {
    const gone = new Set(ids);
    setSelected((current) => new Set([...current].filter((id) => !gone.has(id))));
    onDeleted(ids);
  };

  const remove = async () => {
    const asked = confirm;
    setConfirm(null);
    if (!asked) return;
    setDeleting(true);
    const ids = asked.kind === 'one' ? [asked.log.id] : [...selected];
    const { deleted, error } = await deleteLogsByIds(client, userId, ids);
    setDeleting(false);
    forget(deleted);
    if (asked.kind === 'one') {
      if (error) showError(d('deleteFailed', { message: error.message }));
      else showSuccess(d('deleted'));
    } else if (error) showError(d('bulkFailed', { message: error.message }));
    else showSuccess(d('bulkDeleted', { count: deleted.length }));
  };

  const when = (iso: string) => {
    const at = new Date(iso);
    return Number.isNaN(at.getTime()) ? '-' : at.toLocaleString(intlLocale(), { dateStyle: 'short', timeStyle: 'short' });
  };
  const single = selected.size === 1 ? [...selected][0] : null;
  const tooMany = selected.size > COMPARE_MAX;

  return (
    <section className="dash-logs" data-testid="dash-logs">
      <div className="dash-stats">
        {[
          ['total', String(stats.total)],
          ['thisWeek', String(stats.thisWeek)],
          ['totalBatch', fmtKg(stats.totalBatchKg)],
          ['averageTime', t('roasting.dashboard.stats.minutes', { value: stats.averageMinutes.toFixed(1) })],
        ].map(([key, value]) => (
          <div key={key} className="dash-stat" data-testid={`dash-stat-${key}`}>
            <span className="muted">{t(`roasting.dashboard.stats.${key}`)}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>

      <div className="dash-live-place" data-testid="dash-live-monitor">{liveMonitor}</div>

      <div className="dash-toolbar">
        <LocaleLink to="/roasting/new-log" className="button" data-tour="new-roasting" data-testid="dash-new-roasting">
          {d('newRoasting')}
        </LocaleLink>
        <button type="button" className="button button--secondary" onClick={() => setPlanning(true)} data-testid="dash-plan">
          {d('plan')}
        </button>
        <input type="search" className="dash-search" placeholder={d('search')} aria-label={d('search')} value={filter.search} onChange={(e) => change({ search: e.target.value })} data-testid="dash-search" />
        <select aria-label={d('allMachines')} value={filter.machine} onChange={(e) => change({ machine: e.target.value })} data-testid="dash-machine-filter">
          <option value="">{d('allMachines')}</option>
          {machines.map((name) => (
            <option key={name} value={name}>{name}</option>
          ))}
        </select>
        <label className="dash-date">
          {d('from')} <input type="date" value={filter.from} onChange={(e) => change({ from: e.target.value })} data-testid="dash-from" />
        </label>
        <label className="dash-date">
          {d('to')} <input type="date" value={filter.to} onChange={(e) => change({ to: e.target.value })} data-testid="dash-to" />
        </label>
        <span className="muted" data-testid="dash-shown">{d('shown', { count: filtered.length })}</span>
      </div>

      {selected.size > 0 && (
        <div className="dash-selection" role="region" aria-label={d('selected', { count: selected.size })} data-testid="dash-selection">
          <span>{d('selected', { count: selected.size })}</span>
          {single && (
            <LocaleLink to={`/roasting/view-log?id=${single}`} className="button button--secondary" data-testid="dash-detail">
              {d('detail')}
            </LocaleLink>
          )}
          <button type="button" className="button button--secondary" disabled={tooMany} onClick={() => setComparing(true)} data-testid="dash-compare">
            {d('compare')} {tooMany && <span className="muted">{d('compareMax', { max: COMPARE_MAX })}</span>}
          </button>
          <button type="button" className="button button--danger" disabled={deleting} onClick={() => setConfirm({ kind: 'bulk' })} data-testid="dash-bulk-delete">
            {d('bulkDelete', { count: selected.size })}
          </button>
        </div>
      )}

      {failed ? (
        <p className="form-error" role="alert">{d('loadFailed')}</p>
      ) : (
        <div className="table-scroll">
          <table className="dash-table" data-testid="dash-log-table">
            <thead>
              <tr>
                <th>
                  <input
                    type="checkbox"
                    aria-label={d('selectAll')}
                    checked={allSelected}
                    onChange={() => setSelected(allSelected ? new Set() : new Set(filtered.map((log) => log.id)))}
                    data-testid="dash-select-all"
                  />
                </th>
                <th>{d('dateTime')}</th>
                <th>{d('name')}</th>
                <th>{d('bean')}</th>
                <th className="num">{d('input')}</th>
                <th className="num">{d('output')}</th>
                <th className="num">{d('time')}</th>
                <th className="num">{d('inputTemp')}</th>
                <th className="num">{d('outputTemp')}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {page.logs.map((log) => (
                <tr key={log.id} data-testid="dash-log-row" data-id={log.id}>
                  <td>
                    <input type="checkbox" aria-label={d('selectRow', { name: log.name || '-' })} checked={selected.has(log.id)} onChange={() => toggle(log.id)} />
                  </td>
                  <td>{when(log.createdAt)}</td>
                  <td>{log.name || '-'}</td>
                  <td>{log.beanName || '-'}</td>
                  <td className="num">{fmt(log.inputAmount)}</td>
                  <td className="num">{fmt(log.outputAmount)}</td>
                  <td className="num">{log.elapsedTime ? formatRoastTime(log.elapsedTime) : '-'}</td>
                  <td className="num">{temperature(log.inputTemp)}</td>
                  <td className="num">{temperature(log.outputTemp)}</td>
                  <td>
                    <button type="button" className="button button--danger-outline" onClick={() => setConfirm({ kind: 'one', log })}>
                      {d('delete')}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {filtered.length === 0 && <p className="muted dash-empty">{d('empty')}</p>}
        </div>
      )}

      <nav className="dash-pager" aria-label={d('page', { page: page.page, pages: page.pages })}>
        <span className="muted" data-testid="dash-range">{d('range', { total: filtered.length, from: page.from, to: page.to })}</span>
        <button type="button" className="button button--secondary" disabled={page.page === 1} onClick={() => setRequestedPage(1)}>{d('first')}</button>
        <button type="button" className="button button--secondary" disabled={page.page === 1} onClick={() => setRequestedPage(page.page - 1)}>{d('previous')}</button>
        <span data-testid="dash-page">{d('page', { page: page.page, pages: page.pages })}</span>
        <button type="button" className="button button--secondary" disabled={page.page === page.pages} onClick={() => setRequestedPage(page.page + 1)} data-testid="dash-next">{d('next')}</button>
        <button type="button" className="button button--secondary" disabled={page.page === page.pages} onClick={() => setRequestedPage(page.pages)} data-testid="dash-last">{d('last')}</button>
      </nav>

      {confirm && (
        <Dialog title={d('delete')} danger onCancel={() => setConfirm(null)}>
          <p>{confirm.kind === 'one' ? d('confirmDelete') : d('bulkConfirm', { count: selected.size })}</p>
          <div className="button-row">
            <button type="button" className="button button--secondary" onClick={() => setConfirm(null)}>{t('common.cancel')}</button>
            <button type="button" className="button button--danger" onClick={() => void remove()} data-testid="dash-delete-confirm">{d('delete')}</button>
          </div>
        </Dialog>
      )}
      {comparing && (
        <CompareDialog client={client} userId={userId} ids={[...selected]} onClose={() => setComparing(false)} onClear={() => { setComparing(false); setSelected(new Set()); }} />
      )}
      {planning && <PlanEditorDialog mode="create" userId={userId} onClose={() => setPlanning(false)} />}
    </section>
  );
}
