// The chart card: network and queue notices, connection trouble with the way into manual entry, the manual
// entry row, the cremaDelta band notice, the chart itself (a slot) and the connection-loss pill over it.
import { useState, type ReactNode } from 'react';
import { LocaleLink, RichText, useT } from '../../frame/i18n';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';
import { FTDI_DRIVER_URL, TROUBLE_FOOTER, troubleContent, troubleSystem } from '../../roasting/live/connect-trouble';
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
  const content = troubleContent(kind, troubleSystem(navigator.userAgent));
  const bold = { b: (text: string) => <b>{text}</b> };
  return (
    <div className="notice connect-trouble" role="alert" data-testid="connect-trouble" data-kind={kind}>
      <strong className="connect-trouble__title">{t(content.title)}</strong>
      <p>{t(content.lead)}</p>
      <ol className="connect-trouble__causes">
        {content.causes.map((key) => (
          <li key={key}>
            <RichText text={t(key)} tags={bold} />
          </li>
        ))}
      </ol>
      <p>{t(TROUBLE_FOOTER.lead)}</p>
      <div className="button-row">
        <button type="button" className="button" onClick={onManualMode}>
          {t(TROUBLE_FOOTER.manualMode)}
        </button>
        {content.ftdiDriver && (
          <a href={FTDI_DRIVER_URL} target="_blank" rel="noreferrer">
            {t(TROUBLE_FOOTER.ftdiDriver)}
          </a>
        )}
        <LocaleLink to="/guides/troubleshooting">{t(TROUBLE_FOOTER.help)}</LocaleLink>
        <button type="button" className="button button--text" onClick={onDismiss}>
          {t(TROUBLE_FOOTER.dismiss)}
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

// What the chart slot places around the chart: the notices after its settings panel, the overlay on the chart box.
export interface ChartParts {
  notices: ReactNode;
  overlay: ReactNode;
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
  // The chart slot, or null when the page has none.
  chart: ((parts: ChartParts) => ReactNode) | null;
  // The chart menu, placed over the chart at the pointer.
  menu: ReactNode;
  onManualMode: () => void;
  onConnectionSettings: () => void;
}) {
  const t = useT();
  const trouble = state.connected && link.trouble !== 'no_data' ? null : link.trouble;
  const openGap = state.gaps.some((gap) => gap.end === null);
  const lost = (state.roasting || state.ending) && (openGap || link.link?.state === 'reconnecting');
  const notices = (
    <>
      {trouble && !state.manualEntry && (
        <ConnectTroubleNotice kind={trouble} onManualMode={onManualMode} onDismiss={() => live.dismissTrouble()} />
      )}
      {state.manualEntry && <ManualEntryRow live={live} />}
      {crema.notice && (
        <div className="notice crema-band-notice" role="status">
          {t(crema.notice.key)} · {t('roastingLog.cremaDelta.bandDetail', crema.notice.detail)}
        </div>
      )}
    </>
  );
  const overlay = (
    <>
      {menu}
      {lost && <ConnectionPill link={link.link} onReconnect={() => void live.reconnect()} onSettings={onConnectionSettings} />}
    </>
  );
  return (
    <section className="chart-card card">
      {queue}
      {chart ? (
        chart({ notices, overlay })
      ) : (
        <>
          {notices}
          <div className="chart-card__chart">{overlay}</div>
        </>
      )}
    </section>
  );
}
