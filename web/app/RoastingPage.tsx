// The roasting dashboard's route. Until the dashboard lands, it lists the user's recent roasts, each opening the
// roast viewer, so the link after a save ("?log=<id>") shows the roast just saved.
import { useEffect, useMemo, useState } from 'react';
import { useLocation } from 'react-router';
import { displayNickname } from '../frame/account-data';
import { createClient } from '../frame/cloud';
import { LocaleLink, useLocale, useT } from '../frame/i18n';
import { useSignedIn } from '../frame/SignedInFrame';
import { useWeightUnit } from '../frame/weight-unit';
import './roasting/roast-list.css';

interface RoastRow {
  id: string;
  log_name: string | null;
  created_at: string;
  input_amount: number | string | null;
  output_amount: number | string | null;
}

const RECENT_ROASTS = 50;

export function RoastingPage() {
  const t = useT();
  const locale = useLocale();
  const { fmt } = useWeightUnit();
  const { state, user } = useSignedIn();
  const { search } = useLocation();
  const highlighted = new URLSearchParams(search).get('log');
  const client = useMemo(() => createClient(), []);
  const [rows, setRows] = useState<RoastRow[] | null>(null);

  useEffect(() => {
    let live = true;
    void client
      .from('roasting_logs')
      .select('id, log_name, created_at, input_amount, output_amount')
      .eq('user_id', user.id)
      .eq('is_hidden', false)
      .order('created_at', { ascending: false })
      .limit(RECENT_ROASTS)
      .then(({ data }) => {
        if (live) setRows((data as RoastRow[] | null) ?? []);
      });
    return () => {
      live = false;
    };
  }, [client, user.id]);

  useEffect(() => {
    if (highlighted && rows) document.getElementById(`roast-${highlighted}`)?.scrollIntoView({ block: 'center' });
  }, [highlighted, rows]);

  const weight = (value: number | string | null) => (value === null ? '-' : fmt(Number(value)));
  const when = (iso: string) => new Date(iso).toLocaleString(locale === 'ko' ? 'ko-KR' : 'en-US', { dateStyle: 'medium', timeStyle: 'short' });
  return (
    <main className="page">
      <h1>{t('roasting.title')}</h1>
      <p data-testid="signed-in-as">{t('roasting.signedInAs', { name: displayNickname(user) || user.email || '' })}</p>
      {state === 'offline' && <p className="notice" role="status">{t('roasting.offline')}</p>}
      <section className="card">
        <h2>{t('roasting.recentRoasts')}</h2>
        {rows !== null && rows.length === 0 && <p className="muted">{t('roasting.noRoasts')}</p>}
        {rows !== null && rows.length > 0 && (
          <div className="table-scroll">
            <table data-testid="recent-roasts">
              <thead>
                <tr>
                  <th>{t('roasting.columnName')}</th>
                  <th>{t('roasting.columnSaved')}</th>
                  <th>{t('roasting.columnCharge')}</th>
                  <th>{t('roasting.columnDrop')}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((row) => (
                  <tr key={row.id} id={`roast-${row.id}`} aria-current={row.id === highlighted ? 'true' : undefined} className={row.id === highlighted ? 'row--current' : undefined}>
                    <td>
                      <LocaleLink to={`/roasting/view-log/${row.id}`}>{row.log_name || '-'}</LocaleLink>
                      {row.id === highlighted && <strong> · {t('roasting.justSaved')}</strong>}
                    </td>
                    <td>{when(row.created_at)}</td>
                    <td>{weight(row.input_amount)}</td>
                    <td>{weight(row.output_amount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </section>
      <p className="muted">{t('roasting.comingSoon')}</p>
    </main>
  );
}
