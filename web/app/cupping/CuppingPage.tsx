// Cupping notes (/cupping): statistics, the active session and its bean chooser, the score form, records grouped
// into sessions with their samples, the share toggle and deletion; a roast log opens the form linked to it.
import { useCallback, useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';

import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { LocaleLink, useLocaleNavigate, useT } from '../../frame/i18n';
import { useSignedIn } from '../../frame/SignedInFrame';
import { readSession, removeSession, writeSession } from '../../frame/storage';
import type { BeanChoice } from '../../cupping/bean-choice';
import {
  type BeanCount, createCuppingSession, type CuppingFields, type CuppingRecord, type CuppingStats, deleteCuppingSession,
  getCuppingSessions, getCuppingSummary, updateCuppingSession,
} from '../../cupping/cupping-records';
import {
  ACTIVE_SESSION_KEY, type ActiveSession, groupAverage, groupSessions, parseActiveSession, trendBeans,
} from '../../cupping/session-groups';
import { BeanChooser } from './BeanChooser';
import { SampleCard } from './SampleCard';
import { type FormStart, ScoreForm } from './ScoreForm';
import { SessionDialog } from './SessionDialog';
import './cupping.css';

const localToday = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

type Overlay =
  | { kind: 'session' }
  | { kind: 'chooser' }
  | { kind: 'form'; start: FormStart; fromRoast?: boolean }
  | { kind: 'delete'; record: CuppingRecord }
  | null;

export function CuppingPage() {
  const t = useT();
  const { user } = useSignedIn();
  const navigate = useLocaleNavigate();
  const [params] = useSearchParams();
  const [records, setRecords] = useState<CuppingRecord[] | null>(null);
  const [stats, setStats] = useState<CuppingStats | null>(null);
  const [beans, setBeans] = useState<BeanCount[]>([]);
  const [error, setError] = useState('');
  const [active, setActive] = useState<ActiveSession | null>(() => parseActiveSession(readSession(ACTIVE_SESSION_KEY)));
  const [open, setOpen] = useState<string | null>(null);
  const [collapsed, setCollapsed] = useState(false);
  const [overlay, setOverlay] = useState<Overlay>(() => {
    const logId = params.get('logId');
    if (!logId) return null;
    const name = params.get('logName') ?? '';
    return {
      kind: 'form', fromRoast: true,
      start: {
        linkedName: name,
        prefill: { roasting_log_id: logId, session_name: t('cupping.page.sessionNameSuffix', { name }), bean_name: params.get('beanName') ?? '' },
      },
    };
  });

  const load = useCallback(async () => {
    const client = createClient();
    try {
      // The statistics and the beans with two records come from one read of the user's rows.
      const [list, summary] = await Promise.all([getCuppingSessions(client, user.id, { limit: 100 }), getCuppingSummary(client, user.id)]);
      setRecords(list);
      setStats(summary.stats);
      setBeans(summary.beans);
      setError('');
    } catch (failure) {
      console.warn('[cupping] load failed:', failure);
      setError(t('cupping.page.alerts.loadError'));
      setRecords((now) => now ?? []);
    }
  }, [user.id, t]);

  useEffect(() => {
    void load();
  }, [load]);

  const startSession = (session: ActiveSession) => {
    writeSession(ACTIVE_SESSION_KEY, JSON.stringify(session));
    setActive(session);
    setOverlay({ kind: 'chooser' });
  };
  const finishSession = () => {
    removeSession(ACTIVE_SESSION_KEY);
    setActive(null);
    setOverlay(null);
  };
  const closeForm = () => {
    if (overlay?.kind === 'form' && overlay.fromRoast) navigate('/cupping', { replace: true });
    setOverlay(null);
  };
  const picked = (choice: BeanChoice) => setOverlay({
    kind: 'form',
    start: { prefill: { ...choice, session_name: active?.name ?? '', cupper_name: active?.cupper ?? '', cupping_date: active?.date ?? localToday() } },
  });

  const save = async (fields: CuppingFields) => {
    if (overlay?.kind !== 'form') return;
    const client = createClient();
    try {
      const editing = overlay.start.record;
      if (editing) await updateCuppingSession(client, user.id, editing.id, fields);
      else await createCuppingSession(client, user.id, fields);
      if (overlay.fromRoast) navigate('/cupping', { replace: true });
      setOverlay(!editing && active && !overlay.fromRoast ? { kind: 'chooser' } : null);
      await load();
    } catch (failure) {
      console.warn('[cupping] save failed:', failure);
      window.alert(t('cupping.page.alerts.saveError'));
    }
  };

  const toggleShare = async (record: CuppingRecord) => {
    const flip = (value: boolean) => setRecords((list) => (list ?? []).map((r) => (r.id === record.id ? { ...r, is_public: value } : r)));
    flip(!record.is_public);
    try {
      await updateCuppingSession(createClient(), user.id, record.id, { is_public: !record.is_public });
    } catch {
      flip(record.is_public);
      window.alert(t('cupping.page.alerts.shareError'));
    }
  };

  const remove = async (record: CuppingRecord) => {
    setOverlay(null);
    try {
      await deleteCuppingSession(createClient(), user.id, record.id);
      setRecords((list) => (list ?? []).filter((r) => r.id !== record.id));
      void load();
    } catch {
      window.alert(t('cupping.page.alerts.deleteError'));
    }
  };

  const groups = groupSessions(records ?? [], t('cupping.page.unnamed'));
  const withTwo = new Set(beans.map((b) => b.beanName));

  return (
    <main className="page cupping-page">
      <header className="cupping-header">
        <div>
          <h1>{t('cupping.page.title')}</h1>
          <p className="muted">{t('cupping.page.subtitle')}</p>
        </div>
        <LocaleLink to="/cupping/team" className="button button--secondary">{t('cupping.page.teamCupping')}</LocaleLink>
        <button type="button" className="button" name="newSession" onClick={() => setOverlay({ kind: 'session' })}>{t('cupping.page.newSession')}</button>
      </header>
      {error && <p className="form-error" role="alert">{error}</p>}
      {stats && stats.totalSessions > 0 && (
        <section className="cupping-tiles" data-testid="cupping-stats">
          <div className="card"><span className="muted">{t('cupping.stats.average')}</span><strong>{stats.averageScore.toFixed(1)}</strong></div>
          <div className="card"><span className="muted">{t('cupping.stats.total')}</span><strong>{stats.totalSessions}</strong></div>
          <div className="card"><span className="muted">{t('cupping.stats.thisMonth')}</span><strong>{stats.recentSessions}</strong></div>
          <div className="card"><span className="muted">{t('cupping.stats.topFlavors')}</span><strong>{stats.topFlavors.slice(0, 3).map((f) => f.tag).join(', ') || '—'}</strong></div>
        </section>
      )}
      {active && (
        <section className="card cupping-active" data-testid="active-session">
          <button type="button" className="button button--text" aria-expanded={!collapsed} onClick={() => setCollapsed(!collapsed)}>
            {t('cupping.activeSession.label')}
          </button>
          {!collapsed && (
            <div className="cupping-active__body">
              <strong data-testid="active-session-name">{active.name}</strong>
              <span className="muted">{active.cupper ? `${active.cupper} • ` : ''}{active.date}</span>
              <button type="button" className="button" name="addBean" onClick={() => setOverlay({ kind: 'chooser' })}>{t('cupping.activeSession.addBean')}</button>
              <button type="button" className="button button--secondary" name="finishSession" onClick={finishSession}>{t('cupping.activeSession.finish')}</button>
            </div>
          )}
        </section>
      )}
      {records !== null && records.length === 0 && !error && (
        <section className="card cupping-empty">
          <h2>{t('cupping.list.empty')}</h2>
          <button type="button" className="button" onClick={() => setOverlay({ kind: 'session' })}>{t('cupping.list.emptyStart')}</button>
        </section>
      )}
      <ul className="cupping-groups">
        {groups.map((group) => (
          <li key={group.key} className="card cupping-group" data-testid="session-group">
            <button type="button" className="cupping-group__head" aria-expanded={open === group.key} onClick={() => setOpen(open === group.key ? null : group.key)}>
              <strong>{group.sessionName}</strong>
              <span className="muted">{group.cuppingDate}{group.cupperName ? ` · ${group.cupperName}` : ''}</span>
              <span data-testid="group-count">{t('cupping.list.samples', { count: group.samples.length })}</span>
              <span data-testid="group-average">{t('cupping.list.average', { score: groupAverage(group).toFixed(1) })}</span>
            </button>
            {open === group.key && (
              <div className="cupping-group__body">
                <div className="cupping-group__tools">
                  {group.samples.length >= 2 && <button type="button" className="button button--secondary" name="compareChart">{t('cupping.list.compare')}</button>}
                  {trendBeans(group, withTwo).map((bean) => (
                    <button key={bean} type="button" className="button button--secondary" name="trendChart">{t('cupping.list.trend', { bean })}</button>
                  ))}
                </div>
                <div className="cupping-samples">
                  {group.samples.map((record) => (
                    <SampleCard key={record.id} record={record}
                      onEdit={() => setOverlay({ kind: 'form', start: { record } })}
                      onDelete={() => setOverlay({ kind: 'delete', record })}
                      onToggleShare={() => void toggleShare(record)} />
                  ))}
                </div>
              </div>
            )}
          </li>
        ))}
      </ul>
      {overlay?.kind === 'session' && <SessionDialog today={localToday()} onStart={startSession} onCancel={() => setOverlay(null)} />}
      {overlay?.kind === 'chooser' && <BeanChooser userId={user.id} onPick={picked} onCancel={() => setOverlay(null)} />}
      {overlay?.kind === 'form' && <ScoreForm key={overlay.start.record?.id ?? 'new'} start={overlay.start} onSave={save} onCancel={closeForm} />}
      {overlay?.kind === 'delete' && (
        <Dialog title={t('cupping.page.alerts.deleteConfirm')} danger onCancel={() => setOverlay(null)}>
          <div className="dialog-actions">
            <button type="button" className="button button--secondary" onClick={() => setOverlay(null)}>{t('cupping.list.cancel')}</button>
            <button type="button" className="button button--danger" name="confirmDelete" onClick={() => void remove(overlay.record)}>{t('cupping.list.confirmDelete')}</button>
          </div>
        </Dialog>
      )}
    </main>
  );
}
