// The roast the live screen just saved ("?log=<id>"), shown above the tabs with its link to the viewer.
import { useEffect } from 'react';
import { LocaleLink, useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useWeightUnit } from '../../../frame/weight-unit';
import type { DashboardLog } from './dashboard-logs';
import '../roast-list.css';

export function JustSavedCard({ log }: { log: DashboardLog }) {
  const t = useT();
  const { fmt } = useWeightUnit();
  useEffect(() => {
    document.getElementById(`roast-${log.id}`)?.scrollIntoView({ block: 'center' });
  }, [log.id]);
  return (
    <section className="card" data-testid="dash-just-saved">
      <div className="table-scroll">
        <table className="dash-table">
          <tbody>
            <tr id={`roast-${log.id}`} aria-current="true" className="row--current">
              <td>
                <LocaleLink to={`/roasting/view-log?id=${log.id}`}>{log.name || '-'}</LocaleLink>
                <strong> · {t('roasting.justSaved')}</strong>
              </td>
              <td>{new Date(log.createdAt).toLocaleString(intlLocale(), { dateStyle: 'medium', timeStyle: 'short' })}</td>
              <td className="num">{fmt(log.inputAmount)}</td>
              <td className="num">{fmt(log.outputAmount)}</td>
            </tr>
          </tbody>
        </table>
      </div>
    </section>
  );
}
