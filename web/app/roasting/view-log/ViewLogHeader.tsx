// The viewer's header: the way back, the log's name with its edit field and save, favourite, exports, cupping,
// theme and community share.
import { useEffect, useMemo, useState, type RefObject } from 'react';
import { createClient } from '../../../frame/cloud';
import { LocaleLink, useT } from '../../../frame/i18n';
import { guardedLocalStorage } from '../../../frame/storage';
import { toggleDarkMode } from '../../../frame/theme';
import { useDarkMode } from '../../../frame/use-dark-mode';
import { isRoastLogShared } from '../../../roast-log/share-profile';
import type { LogCoffee, ViewedLog } from '../../../roast-log/viewer/viewed-log';
import { LogExportMenu } from './LogExportMenu';
import type { LogEditor } from './use-log-editor';
import { ShareDialog } from './ShareDialog';
import { readFavorites, toggleFavorite } from './viewer-storage';

function cuppingHref(log: ViewedLog): string {
  const query = new URLSearchParams({ logId: log.id, logName: log.name, beanName: log.beanName });
  return `/cupping?${query.toString()}`;
}

export function ViewLogHeader({ log, coffee, userId, chartCard, editor }: {
  log: ViewedLog;
  coffee: LogCoffee | null;
  userId: string;
  chartCard: RefObject<HTMLElement | null>;
  editor: LogEditor;
}) {
  const t = useT();
  const client = useMemo(() => createClient(), []);
  const dark = useDarkMode();
  const [favorite, setFavorite] = useState(() => readFavorites(guardedLocalStorage).includes(log.id));
  const [shared, setShared] = useState<boolean | null>(null);
  const [sharing, setSharing] = useState(false);

  useEffect(() => {
    let live = true;
    isRoastLogShared(client, log.id, userId).then(
      (found) => live && setShared(found),
      (error: unknown) => console.warn('[viewLog] 공유 상태 확인 실패:', error),
    );
    return () => {
      live = false;
    };
  }, [client, log.id, userId]);

  const favoriteLabel = favorite ? t('roasting.viewLog.unfavorite') : t('roasting.viewLog.favorite');
  const themeLabel = dark ? t('roasting.viewLog.enterLightMode') : t('roasting.viewLog.enterDarkMode');
  return (
    <header className="viewlog-header">
      <div className="viewlog-header__title">
        <LocaleLink to="/roasting" className="viewlog-header__back" aria-label={t('nav.backToDashboard')} title={t('nav.backToDashboard')}>
          ←
        </LocaleLink>
        <div>
          <span className="viewlog-header__brand">{t('common.appName')}</span>
          <h1 data-testid="viewlog-name">{log.name || log.beanName || '-'}</h1>
          <input
            className="viewlog-header__name"
            name="logName"
            aria-label={t('roasting.viewLog.nameLabel')}
            placeholder={t('roasting.viewLog.nameLabel')}
            value={editor.edits.name}
            onChange={(e) => editor.edit({ name: e.target.value })}
          />
        </div>
      </div>
      <div className="viewlog-header__tools">
        {editor.dirty && (
          <button type="button" className="button" data-testid="viewlog-header-save" disabled={editor.saving} onClick={() => void editor.save()}>
            {editor.saving ? t('common.saving') : t('common.save')}
          </button>
        )}
        <button
          type="button"
          className={`icon-button viewlog-favorite${favorite ? ' viewlog-favorite--on' : ''}`}
          aria-pressed={favorite}
          aria-label={favoriteLabel}
          title={favoriteLabel}
          data-testid="viewlog-favorite"
          onClick={() => setFavorite(toggleFavorite(guardedLocalStorage, log.id))}
        >
          {favorite ? '★' : '☆'}
        </button>
        <LogExportMenu log={log} coffee={coffee} chartCard={chartCard} />
        <LocaleLink to={cuppingHref(log)} className="button button--secondary" data-testid="viewlog-cupping">
          {t('roasting.viewLog.cupping')}
        </LocaleLink>
        <button type="button" className="icon-button" aria-label={themeLabel} title={themeLabel} data-testid="viewlog-theme" onClick={toggleDarkMode}>
          {dark ? '☀' : '☾'}
        </button>
        <button type="button" className="button" data-testid="viewlog-share" onClick={() => setSharing(true)}>
          {shared ? t('roasting.viewLog.share.sharedButton') : t('roasting.viewLog.share.button')}
        </button>
      </div>
      {sharing && <ShareDialog log={log} userId={userId} shared={shared === true} onShared={setShared} onClose={() => setSharing(false)} />}
    </header>
  );
}
