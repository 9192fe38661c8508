// The roast log viewer (/roasting/view-log/<id> or ?id=): loads the user's log, then the coffee and cupping
// scores beside it (a failed side read leaves its section out), and lays out the header, key numbers, chart and
// info tab. Editing and deleting the log come later into the places the header and info tab keep for them.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useParams } from 'react-router';
import { createClient } from '../../../frame/cloud';
import { LocaleLink, useT } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { Spinner } from '../../../frame/Spinner';
import { guardedLocalStorage } from '../../../frame/storage';
import { isDarkMode } from '../../../frame/theme';
import { illustrativeCurve } from '../../../roast-log/viewer/illustrative-curve';
import {
  loadCuppingScores,
  loadLogCoffee,
  loadViewedLog,
  type CuppingScore,
  type LogCoffee,
  type ViewedLog,
} from '../../../roast-log/viewer/viewed-log';
import { InfoPanel } from './InfoPanel';
import { KeyNumbers } from './KeyNumbers';
import { ViewLogChart } from './ViewLogChart';
import { ViewLogHeader } from './ViewLogHeader';
import { initialViewerDark } from './viewer-storage';
import './view-log.css';

type Loaded = { kind: 'loading' } | { kind: 'missing' } | { kind: 'failed'; error: unknown } | { kind: 'found'; log: ViewedLog };

// Side reads that fail are logged and leave their section out.
async function sideRead<T>(what: string, read: () => Promise<T>): Promise<T | null> {
  try {
    return await read();
  } catch (error) {
    console.warn(`[viewLog] ${what} 읽기 실패:`, error);
    return null;
  }
}

export function ViewLogPage() {
  const t = useT();
  const { id: pathId } = useParams();
  const { search } = useLocation();
  const id = pathId ?? new URLSearchParams(search).get('id') ?? '';
  const { user } = useSignedIn();
  const client = useMemo(() => createClient(), []);
  const [loaded, setLoaded] = useState<Loaded>({ kind: 'loading' });
  const [coffee, setCoffee] = useState<LogCoffee | null>(null);
  const [cuppings, setCuppings] = useState<CuppingScore[] | null>(null);
  const chartCard = useRef<HTMLElement>(null);

  // The viewer opens in the theme the user last chose, whichever key remembers it.
  useLayoutEffect(() => {
    document.documentElement.classList.toggle('dark', initialViewerDark(guardedLocalStorage, isDarkMode()));
  }, []);

  useEffect(() => {
    let live = true;
    setLoaded({ kind: 'loading' });
    setCoffee(null);
    setCuppings(null);
    void (async () => {
      try {
        const log = id ? await loadViewedLog(client, id, user.id) : null;
        if (!live) return;
        setLoaded(log ? { kind: 'found', log } : { kind: 'missing' });
        if (!log) return;
        const [foundCoffee, scores] = await Promise.all([
          log.coffeeId ? sideRead('coffee', () => loadLogCoffee(client, log.coffeeId!)) : null,
          sideRead('cupping', () => loadCuppingScores(client, log.id)),
        ]);
        if (!live) return;
        setCoffee(foundCoffee);
        setCuppings(scores);
      } catch (error) {
        if (live) setLoaded({ kind: 'failed', error });
      }
    })();
    return () => {
      live = false;
    };
  }, [client, id, user.id]);

  const log = loaded.kind === 'found' ? loaded.log : null;
  const curve = useMemo(() => {
    if (!log) return [];
    return log.temperatureData.length > 0 ? log.temperatureData : illustrativeCurve(log.inputTemp || null, log.outputTemp || null, log.elapsedTime || null);
  }, [log]);

  // Thrown during render so the area's error view (retry, home) takes over.
  if (loaded.kind === 'failed') throw loaded.error;
  if (loaded.kind === 'loading') return <Spinner label={t('roasting.viewLog.loading')} />;
  if (loaded.kind === 'missing' || !log) {
    return (
      <main className="center-page" data-testid="viewlog-not-found">
        <p className="big-code">404</p>
        <h1>{t('roasting.viewLog.notFound')}</h1>
        <LocaleLink to="/roasting" className="button">
          {t('nav.backToDashboard')}
        </LocaleLink>
      </main>
    );
  }

  const illustrative = log.temperatureData.length === 0;
  return (
    <main className="page viewlog">
      <ViewLogHeader log={log} coffee={coffee} userId={user.id} chartCard={chartCard} />
      <KeyNumbers log={log} coffee={coffee} />
      <section className="card viewlog-chart-card" ref={chartCard} aria-labelledby="viewlog-chart-title">
        <h2 id="viewlog-chart-title">{log.name || log.beanName || t('roasting.viewLog.chartTitle')}</h2>
        {illustrative && <p className="muted viewlog-chart-card__note">{t('roasting.viewLog.illustrativeCurve')}</p>}
        <ViewLogChart samples={curve} events={log.events} totalS={log.elapsedTime} />
      </section>
      <InfoPanel log={log} cuppings={cuppings} />
    </main>
  );
}
