// The screen's header: way back, title, LIVE badge, last autosave, and the tool buttons.
import { LocaleLink, useT } from '../../frame/i18n';
import { hhmm } from './use-live-screen';

export function LiveHeader({
  live,
  savedAt,
  compact,
  onToggleCompact,
  settingsOpen,
  onToggleSettings,
  onReference,
  timeScale,
}: {
  live: boolean;
  savedAt: string | null;
  compact: boolean;
  onToggleCompact: () => void;
  settingsOpen: boolean;
  onToggleSettings: () => void;
  onReference: () => void;
  timeScale: number;
}) {
  const t = useT();
  return (
    <header className="live-header">
      <LocaleLink to="/roasting" className="live-header__back" title={t('roastingLog.header.backTitle')} aria-label={t('roastingLog.header.backTitle')}>
        ←
      </LocaleLink>
      <h1>{t('roastingLog.title')}</h1>
      {live && <span className="live-badge" data-testid="live-badge">LIVE</span>}
      {timeScale !== 1 && <span className="live-header__scale">×{timeScale}</span>}
      {savedAt && <span className="live-header__saved muted">{t('roastingLog.header.savedAt', { time: hhmm(savedAt) })}</span>}
      <div className="live-header__tools">
        <button type="button" className="button button--secondary" onClick={onToggleCompact}>
          {compact ? t('roastingLog.header.expand') : t('roastingLog.header.details')}
        </button>
        <button type="button" className="button button--secondary" onClick={onReference}>
          {t('roastingLog.header.reference')}
        </button>
        <button type="button" className="button button--secondary" disabled title={t('roastingLog.header.comingLater')}>
          {t('roastingLog.header.share')}
        </button>
        <button type="button" className="button button--secondary" aria-pressed={settingsOpen} onClick={onToggleSettings}>
          {t('roastingLog.header.settings')}
        </button>
      </div>
    </header>
  );
}
