// The offer to continue a roast the page lost (reload, crash), with the time it was last saved.
import { useT } from '../../frame/i18n';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import type { RoastSnapshot } from '../../roasting/session/recovery-snapshot';
import { hhmm } from './use-live-screen';

export function RecoveryBanner({ snapshot, onRecover, onDismiss }: { snapshot: RoastSnapshot; onRecover: () => void; onDismiss: () => void }) {
  const t = useT();
  return (
    <div className="notice recovery-banner" role="alert" data-testid="recovery-banner">
      <strong>{t('roastingLog.recovery.title')}</strong>{' '}
      {t('roastingLog.recovery.message', { time: hhmm(snapshot.savedAt), elapsed: formatRoastTime(snapshot.elapsedTime) })}
      <div className="button-row">
        <button type="button" className="button" onClick={onRecover}>
          {t('roastingLog.recovery.recover')}
        </button>
        <button type="button" className="button button--secondary" onClick={onDismiss}>
          {t('roastingLog.recovery.dismiss')}
        </button>
      </div>
    </div>
  );
}
