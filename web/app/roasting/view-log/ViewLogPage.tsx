// The roast log viewer (/roasting/view-log/<id> or ?id=): loads the user's log, then the coffee and cupping
// scores beside it (a failed side read leaves its section out), and lays out the header, key numbers, chart and
// info and events tabs, and the editor that corrects and deletes the log.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useLocation, useParams } from 'react-router';
import { createClient } from '../../../frame/cloud';
import { LocaleLink, useLocaleNavigate, useT } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { Spinner } from '../../../frame/Spinner';
import { guardedLocalStorage } from '../../../frame/storage';
import { isDarkMode } from '../../../frame/theme';
import { useToast } from '../../../frame/toasts';
import { deleteLogsByIds } from '../../../roast-log/delete-logs';
import { chartMenuTime, controlChangeAt, CUSTOM_EVENT, CUSTOM_EVENT_COLOR, NEW_EVENT_COLOR, placeEventType, putDialogEvent } from '../../../roast-log/editor/event-edits';
import { deleteEventAt } from '../../../roasting/events/event-list';
import { illustrativeCurve } from '../../../roast-log/viewer/illustrative-curve';
import {
  loadCuppingScores,
  loadLogCoffee,
  loadViewedLog,
  type CuppingScore,
  type LogCoffee,
  type ViewedLog,
} from '../../../roast-log/viewer/viewed-log';
import { ChartEventMenu, type MenuPlace } from './ChartEventMenu';
import { EditPanel } from './EditPanel';
import { EventDialog, type EventDraft } from './EventDialog';
import { EventsPanel } from './EventsPanel';
import { InfoPanel } from './InfoPanel';
import { KeyNumbers } from './KeyNumbers';
import { ViewLogChart } from './ViewLogChart';
import { ViewLogHeader } from './ViewLogHeader';
import { useLogEditor } from './use-log-editor';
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
  const onSaved = useCallback((saved: ViewedLog) => setLoaded({ kind: 'found', log: saved }), []);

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
  return <LoadedLog key={log.id} client={client} userId={user.id} log={log} coffee={coffee} cuppings={cuppings} onSaved={onSaved} />;
}

function LoadedLog({ client, userId, log, coffee, cuppings, onSaved }: {
  client: SupabaseClient;
  userId: string;
  log: ViewedLog;
  coffee: LogCoffee | null;
  cuppings: CuppingScore[] | null;
  onSaved: (log: ViewedLog) => void;
}) {
  const t = useT();
  const navigate = useLocaleNavigate();
  const { showSuccess, showError } = useToast();
  const chartCard = useRef<HTMLElement>(null);
  const editor = useLogEditor(client, userId, log, onSaved);
  const { edits, edit } = editor;
  const [menu, setMenu] = useState<MenuPlace | null>(null);
  const [draft, setDraft] = useState<EventDraft | null>(null);
  const [deleting, setDeleting] = useState(false);

  const curve = useMemo(
    () => (log.temperatureData.length > 0 ? log.temperatureData : illustrativeCurve(log.inputTemp || null, log.outputTemp || null, log.elapsedTime || null)),
    [log],
  );
  const closeMenu = useCallback(() => setMenu(null), []);

  const remove = async () => {
    setDeleting(true);
    const { error } = await deleteLogsByIds(client, userId, [log.id]);
    setDeleting(false);
    if (error) {
      showError(t('roasting.viewLog.deleteError', { message: error.message, code: error.code }));
      return;
    }
    showSuccess(t('roasting.viewLog.deleteSuccess'));
    navigate('/roasting');
  };

  const eventsTab = {
    count: edits.events.length,
    content: (
      <EventsPanel
        events={edits.events}
        onAdd={() => setDraft({ editing: null, event: { time: 0, label: '', color: NEW_EVENT_COLOR } })}
        onOpen={(index) => setDraft({ editing: index, event: edits.events[index] })}
        onRemove={(index) => edit({ events: deleteEventAt(edits.events, index) })}
      />
    ),
  };

  const illustrative = log.temperatureData.length === 0;
  return (
    <main className="page viewlog">
      <ViewLogHeader log={log} coffee={coffee} userId={userId} chartCard={chartCard} editor={editor} />
      <KeyNumbers log={log} coffee={coffee} />
      <section className="card viewlog-chart-card" ref={chartCard} aria-labelledby="viewlog-chart-title">
        <h2 id="viewlog-chart-title">{log.name || log.beanName || t('roasting.viewLog.chartTitle')}</h2>
        {illustrative && <p className="muted viewlog-chart-card__note">{t('roasting.viewLog.illustrativeCurve')}</p>}
        <ViewLogChart
          samples={curve}
          events={edits.events}
          totalS={log.elapsedTime}
          onMenu={(seconds, x, y) => setMenu({ time: chartMenuTime(seconds, log.elapsedTime), x, y })}
        />
      </section>
      <InfoPanel log={log} cuppings={cuppings} eventsTab={eventsTab} />
      <EditPanel editor={editor} deleting={deleting} onDelete={() => void remove()} />
      {menu && (
        <ChartEventMenu
          place={menu}
          onClose={closeMenu}
          onType={(label, color) => {
            setMenu(null);
            if (label === CUSTOM_EVENT) setDraft({ editing: null, event: { time: menu.time, label: '', color: CUSTOM_EVENT_COLOR } });
            else edit({ events: placeEventType(edits.events, label, color, menu.time) });
          }}
          onControl={(kind, typed) => {
            const event = controlChangeAt(kind, typed, menu.time);
            if (!event) return;
            setMenu(null);
            edit({ events: [...edits.events, event] });
          }}
        />
      )}
      {draft && (
        <EventDialog
          draft={draft}
          onClose={() => setDraft(null)}
          onConfirm={(event) => {
            edit({ events: putDialogEvent(edits.events, draft.editing, event) });
            setDraft(null);
          }}
          onDelete={() => {
            if (draft.editing !== null) edit({ events: deleteEventAt(edits.events, draft.editing) });
            setDraft(null);
          }}
        />
      )}
    </main>
  );
}
