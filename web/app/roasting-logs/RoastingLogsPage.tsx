// The roast log list (/roasting-logs): the user's saved roasts newest first, 20 more each time the sentinel under
// the table comes into view, with links to the viewer, community share, and single and bulk delete.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { loginHref } from '../../frame/auth-paths';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { LocaleLink, useLocaleNavigate, useT } from '../../frame/i18n';
import { intlLocale } from '../../frame/intl';
import { useSignedIn } from '../../frame/SignedInFrame';
import { Spinner } from '../../frame/Spinner';
import { useToast } from '../../frame/toasts';
import { useWeightUnit } from '../../frame/weight-unit';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import { deleteLogsByIds } from '../../roast-log/delete-logs';
import { appendPage, countLogs, ITEMS_PER_PAGE, listDevelopmentRatio, loadLogPage, type ListedLog } from '../../roast-log/list/log-list';
import { weightLossPercent } from '../../roast-log/viewer/log-figures';
import { BulkDeleteDialog } from './BulkDeleteDialog';
import { LogShareDialog } from './LogShareDialog';
import './roasting-logs.css';

type Loaded = 'loading' | 'failed' | 'ready';

const percent = (value: number | null, none: string) => (value === null ? none : `${value.toFixed(1)}%`);

// A row re-renders only when its own log or selection changes, so a long list appends a page at the cost of a page.
const LogRow = memo(function LogRow({ log, selected, onToggle, onShare, onDelete }: {
  log: ListedLog;
  selected: boolean;
  onToggle: (id: string) => void;
  onShare: (log: ListedLog) => void;
  onDelete: (log: ListedLog) => void;
}) {
  const t = useT();
  const { fmt } = useWeightUnit();
  const at = new Date(log.createdAt);
  const date = Number.isNaN(at.getTime()) ? '-' : at.toLocaleDateString(intlLocale(), { year: 'numeric', month: '2-digit', day: '2-digit' });
  return (
    <tr data-testid="logs-row" data-id={log.id}>
      <td>
        <input
          type="checkbox"
          aria-label={t('roasting.logs.selectRow', { name: log.name || t('roasting.logs.logFallback') })}
          checked={selected}
          onChange={() => onToggle(log.id)}
        />
      </td>
      <td>{date}</td>
      <td className="logs-name">{log.name || '-'}</td>
      <td>{log.beanName || '-'}</td>
      <td className="logs-num">{fmt(log.inputAmount)}</td>
      <td className="logs-num">{fmt(log.outputAmount)}</td>
      <td className="logs-num" data-col="weight-loss">{percent(weightLossPercent(log.inputAmount, log.outputAmount), '-')}</td>
      <td className="logs-num" data-col="time">{log.elapsedTime ? formatRoastTime(log.elapsedTime) : '-'}</td>
      <td className="logs-num" data-col="dtr">{percent(listDevelopmentRatio(log.elapsedTime, log.firstCrackTime), '—')}</td>
      <td className="logs-actions">
        <LocaleLink to={`/roasting/view-log?id=${log.id}`} className="button button--secondary">
          {t('roasting.logs.view')}
        </LocaleLink>
        <button type="button" className="button button--secondary" onClick={() => onShare(log)}>
          {t('roasting.logs.share.button')}
        </button>
        <button type="button" className="button button--danger-outline" onClick={() => onDelete(log)}>
          {t('common.delete')}
        </button>
      </td>
    </tr>
  );
});

export function RoastingLogsPage() {
  const t = useT();
  const { user } = useSignedIn();
  const client = useMemo(() => createClient(), []);
  const navigate = useLocaleNavigate();
  const { pathname, search } = useLocation();
  const { showError } = useToast();
  const [loaded, setLoaded] = useState<Loaded>('loading');
  const [rows, setRows] = useState<ListedLog[]>([]);
  const [total, setTotal] = useState(0);
  const [hasMore, setHasMore] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [pendingDelete, setPendingDelete] = useState<ListedLog | null>(null);
  const [bulkOpen, setBulkOpen] = useState(false);
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [sharing, setSharing] = useState<ListedLog | null>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  const pageLoading = useRef(false);

  // Signing out in another tab or by the session's end leaves the page for sign-in, with the way back.
  useEffect(() => {
    const { data } = client.auth.onAuthStateChange((event) => {
      if (event === 'SIGNED_OUT') navigate(loginHref(`${pathname}${search}`), { replace: true });
    });
    return () => data.subscription.unsubscribe();
  }, [client, navigate, pathname, search]);

  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const [count, page] = await Promise.all([countLogs(client, user.id), loadLogPage(client, user.id, 0)]);
        if (!live) return;
        setTotal(count);
        setRows(page);
        setHasMore(page.length === ITEMS_PER_PAGE);
        setLoaded('ready');
      } catch (error) {
        console.warn('[logs] 목록 읽기 실패:', error);
        if (live) setLoaded('failed');
      }
    })();
    return () => {
      live = false;
    };
  }, [client, user.id]);

  const loadMore = useCallback(async () => {
    if (pageLoading.current) return;
    pageLoading.current = true;
    setLoadingMore(true);
    try {
      const page = await loadLogPage(client, user.id, rows.length);
      setRows((current) => appendPage(current, page));
      setHasMore(page.length === ITEMS_PER_PAGE);
    } catch (error) {
      console.warn('[logs] 다음 페이지 읽기 실패:', error);
    } finally {
      pageLoading.current = false;
      setLoadingMore(false);
    }
  }, [client, user.id, rows.length]);

  // A new observer after every page: one whose sentinel is already in view reports it at once.
  useEffect(() => {
    const target = sentinel.current;
    if (loaded !== 'ready' || !hasMore || !target) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void loadMore();
      },
      { threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [loaded, hasMore, loadMore]);

  const forget = (ids: readonly string[]) => {
    const gone = new Set(ids);
    setRows((current) => current.filter((log) => !gone.has(log.id)));
    setSelected((current) => new Set([...current].filter((id) => !gone.has(id))));
    setTotal((current) => Math.max(0, current - ids.length));
  };

  const deleteOne = async (log: ListedLog) => {
    setPendingDelete(null);
    const { deleted, error } = await deleteLogsByIds(client, user.id, [log.id]);
    forget(deleted);
    if (error) showError(t('roasting.logs.deleteError', { message: error.message }));
  };

  const deleteSelected = async () => {
    setBulkOpen(false);
    setBulkDeleting(true);
    const { deleted, error } = await deleteLogsByIds(client, user.id, [...selected]);
    setBulkDeleting(false);
    forget(deleted);
    if (error) showError(t('roasting.logs.bulkDeleteError', { message: error.message }));
    else setSelected(new Set());
  };

  const toggle = useCallback(
    (id: string) =>
      setSelected((current) => {
        const next = new Set(current);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    [],
  );
  const allSelected = rows.length > 0 && rows.every((log) => selected.has(log.id));

  if (loaded === 'loading') return <Spinner label={t('roasting.logs.loading')} />;

  return (
    <main className="page logs-page">
      <header className="logs-header">
        <div>
          <span className="logs-header__section">{t('roasting.logs.sectionLabel')}</span>
          <h1>{t('roasting.logs.title')}</h1>
          <p className="muted">{t('roasting.logs.subtitle')}</p>
        </div>
        <LocaleLink to="/roasting/new-log" className="button">
          {t('roasting.logs.newLog')}
        </LocaleLink>
      </header>

      {loaded === 'failed' ? (
        <section className="card logs-state" role="alert" data-testid="logs-error">
          <h2>{t('roasting.logs.loadError')}</h2>
          <p className="muted">{t('roasting.logs.loadErrorHint')}</p>
        </section>
      ) : rows.length === 0 ? (
        <section className="card logs-state" data-testid="logs-empty">
          <h2>{t('roasting.logs.emptyTitle')}</h2>
          <p className="muted">{t('roasting.logs.emptySubtitle')}</p>
          <LocaleLink to="/roasting/new-log" className="button">
            {t('roasting.logs.startRoasting')}
          </LocaleLink>
        </section>
      ) : (
        <section className="card logs-card">
          <div className="logs-table-wrap">
            <table className="logs-table" aria-label={t('roasting.logs.table.ariaLabel')}>
              <thead>
                <tr>
                  <th scope="col">
                    <input
                      type="checkbox"
                      aria-label={t('roasting.logs.selectAll')}
                      data-testid="logs-select-all"
                      checked={allSelected}
                      onChange={() => setSelected(allSelected ? new Set() : new Set(rows.map((log) => log.id)))}
                    />
                  </th>
                  <th scope="col">{t('roasting.logs.table.date')}</th>
                  <th scope="col">{t('roasting.logs.table.logName')}</th>
                  <th scope="col">{t('roasting.fields.bean')}</th>
                  <th scope="col" className="logs-num">{t('roasting.fields.inputAmount')}</th>
                  <th scope="col" className="logs-num">{t('roasting.fields.outputAmount')}</th>
                  <th scope="col" className="logs-num">{t('roasting.fields.weightLoss')}</th>
                  <th scope="col" className="logs-num">{t('roasting.fields.time')}</th>
                  <th scope="col" className="logs-num">DTR</th>
                  <th scope="col">{t('roasting.logs.table.actions')}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((log) => (
                  <LogRow key={log.id} log={log} selected={selected.has(log.id)} onToggle={toggle} onShare={setSharing} onDelete={setPendingDelete} />
                ))}
              </tbody>
            </table>
          </div>
          <div ref={sentinel} className="logs-sentinel" aria-hidden="true" />
          <p className="logs-footer muted" data-testid="logs-footer">
            <span data-testid="logs-shown">{rows.length}</span> {t('roasting.logs.shownCount')} · {t('roasting.logs.totalCount', { total })}
            {hasMore || loadingMore ? (
              <span className="logs-footer__more"> {t('common.loadingShort')}</span>
            ) : (
              rows.length >= ITEMS_PER_PAGE && <span className="logs-footer__more" data-testid="logs-all-loaded"> {t('roasting.logs.allLoaded')}</span>
            )}
          </p>
        </section>
      )}

      {(selected.size > 0 || bulkDeleting) && (
        <div className="logs-bar" role="region" aria-label={t('roasting.logsTab.selectedCount', { count: selected.size })} data-testid="logs-bar">
          <span>{t('roasting.logsTab.selectedCount', { count: selected.size })}</span>
          <button type="button" className="button button--danger" disabled={bulkDeleting} onClick={() => setBulkOpen(true)} data-testid="logs-bulk-delete">
            {bulkDeleting ? t('roasting.logs.deleting') : t('roasting.logs.bulkDeleteButton')}
          </button>
          <button type="button" className="button button--secondary" disabled={bulkDeleting} onClick={() => setSelected(new Set())}>
            {t('roasting.logsTab.clearSelection')}
          </button>
        </div>
      )}

      {pendingDelete && (
        <Dialog title={t('common.delete')} danger onCancel={() => setPendingDelete(null)}>
          <p>{t('roasting.logs.confirmDelete')}</p>
          <div className="button-row">
            <button type="button" className="button button--secondary" onClick={() => setPendingDelete(null)}>
              {t('common.cancel')}
            </button>
            <button type="button" className="button button--danger" data-testid="logs-delete-confirm" onClick={() => void deleteOne(pendingDelete)}>
              {t('common.delete')}
            </button>
          </div>
        </Dialog>
      )}
      {bulkOpen && <BulkDeleteDialog count={selected.size} onConfirm={() => void deleteSelected()} onCancel={() => setBulkOpen(false)} />}
      {sharing && <LogShareDialog client={client} userId={user.id} log={sharing} onClose={() => setSharing(null)} />}
    </main>
  );
}
