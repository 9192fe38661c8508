// The chart card: network and queue notices, connection trouble with the way into manual entry, the manual
// entry row, the cremaDelta band notice, the chart itself (a slot) and the connection-loss pill over it.
import { useState, type ReactNode } from 'react';
import { LocaleLink, useT } from '../../frame/i18n';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';
import type { LinkSnapshot, LiveRoast, TroubleKind } from '../../roasting/live/live-roast';
import type { RoastSessionState } from '../../roasting/session/roast-session';

export function QueueNotices({ online, pending, onSync }: { online: boolean; pending: number; onSync: () => void }) {
  const t = useT();
  if (!online) {
    return (
      <div className="notice" role="status">
        {t('roastingLog.status.offlineMode')}
        {pending > 0 && ` · ${t('roastingLog.status.pendingLogs', { count: pending })}`}
      </div>
    );
  }
  if (pending === 0) return null;
  return (
    <div className="notice" role="status">
      {t('roastingLog.status.pendingLogs', { count: pending })}{' '}
      <button type="button" className="button button--secondary" onClick={onSync}>
        {t('roastingLog.status.syncNow')}
      </button>
    </div>
  );
}

function ConnectTroubleNotice({ kind, onManualMode, onDismiss }: { kind: TroubleKind; onManualMode: () => void; onDismiss: () => void }) {
  const t = useT();
  return (
    <div className="notice connect-trouble" role="alert" data-testid="connect-trouble">
      <strong>{t(`roastingLog.connectTrouble.${kind}`)}</strong>
      <p>{t('roastingLog.connectTrouble.lead')}</p>
      <div className="button-row">
        <button type="button" className="button" onClick={onManualMode}>
          {t('roastingLog.connectTrouble.manualMode')}
        </button>
        <LocaleLink to="/guides/troubleshooting">{t('roastingLog.connectTrouble.help')}</LocaleLink>
        <button type="button" className="button button--text" onClick={onDismiss}>
          {t('roastingLog.connectTrouble.dismiss')}
        </button>
      </div>
    </div>
  );
}

function ManualEntryRow({ live }: { live: LiveRoast }) {
  const t = useT();
  const [bt, setBt] = useState('');
  const [et, setEt] = useState('');
  return (
    <div className="manual-entry" data-testid="manual-entry">
      <label>
        {t('roastingLog.manual.bt')} <input type="number" step="0.1" value={bt} onChange={(e) => setBt(e.target.value)} />
      </label>
      <label>
        {t('roastingLog.manual.et')} <input type="number" step="0.1" value={et} onChange={(e) => setEt(e.target.value)} />
      </label>
      <button type="button" className="button" onClick={() => live.session.recordManual(Number(bt), Number(et))}>
        {t('roastingLog.manual.record')}
      </button>
      <button type="button" className="button button--secondary" onClick={() => live.session.stopManualEntry()}>
        {t('roastingLog.manual.off')}
      </button>
      <span className="muted">{t('roastingLog.manual.hint')}</span>
    </div>
  );
}

function ConnectionPill({
  link,
  onReconnect,
  onSettings,
}: {
  link: LinkSnapshot['link'];
  onReconnect: () => void;
  onSettings: () => void;
}) {
  const t = useT();
  if (link?.state === 'reconnecting') {
    return <div className="connection-pill" role="status">{t('roastingLog.connection.reconnecting')}</div>;
  }
  return (
    <div className="connection-pill connection-pill--lost" role="alert">
      {t('roastingLog.connection.disconnected')}
      <button type="button" className="button button--secondary" onClick={onReconnect}>
        {t('roastingLog.connection.manualReconnect')}
      </button>
      <button type="button" className="button button--text" onClick={onSettings}>
        {t('roastingLog.connection.settings')}
      </button>
    </div>
  );
}

export function ChartCard({
  live,
  state,
  link,
  crema,
  queue,
  chart,
  menu,
  onManualMode,
  onConnectionSettings,
}: {
  live: LiveRoast;
  state: RoastSessionState;
  link: LinkSnapshot;
  crema: CremaDeltaSnapshot;
  queue: ReactNode;
  chart: ReactNode;
  // The chart menu, placed over the chart at the pointer.
  menu: ReactNode;
  onManualMode: () => void;
  onConnectionSettings: () => void;
}) {
  const t = useT();
  const trouble = state.connected && link.trouble !== 'no_data' ? null : link.trouble;
  const openGap = state.gaps.some((gap) => gap.end === null);
  const lost = (state.roasting || state.ending) && (openGap || link.link?.state === 'reconnecting');
  return (
    <section className="chart-card card">
      {queue}
      {trouble && !state.manualEntry && (
        <ConnectTroubleNotice kind={trouble} onManualMode={onManualMode} onDismiss={() => live.dismissTrouble()} />
      )}
      {state.manualEntry && <ManualEntryRow live={live} />}
      {crema.notice && (
        <div className="notice crema-band-notice" role="status">
          {t(crema.notice.key)} ({crema.notice.detail.expected} → {crema.notice.detail.now})
        </div>
      )}
      <div className="chart-card__chart">
        {chart}
        {menu}
        {lost && <ConnectionPill link={link.link} onReconnect={() => void live.reconnect()} onSettings={onConnectionSettings} />}
      </div>
    </section>
  );
}
