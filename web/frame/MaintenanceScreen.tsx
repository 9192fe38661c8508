import { SUPPORT_CONTACT } from './config';
import { useT } from './i18n';
import { intlLocale } from './intl';
import { formatSchedule, type MaintenanceWindow } from './maintenance';

export function MaintenanceScreen({ window }: { window: MaintenanceWindow }) {
  const t = useT();
  const schedule = formatSchedule(window, intlLocale());
  return (
    <main className="maintenance" role="alert">
      <div className="maintenance__card">
        <h1>{t('common.maintenance.title')}</h1>
        <p className="maintenance__schedule">{t('common.maintenance.schedule', schedule)}</p>
        <p>{t('common.maintenance.notice', { contact: SUPPORT_CONTACT })}</p>
        <p>{t('common.maintenance.dataSafe')}</p>
        <p>{t('common.maintenance.autoResume')}</p>
      </div>
    </main>
  );
}
