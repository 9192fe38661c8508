// Developer page /dev/live-chart: the live chart fed by a simulated roast at a chosen time scale (?scale=N,
// default 10), or by a synthetic one-hour curve for the benchmarks. Driver: window.__cremaLiveChart.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useSearchParams } from 'react-router';
import { useT } from '../../../frame/i18n';
import { emptyPhaseData } from '../../../roasting/events/event-list';
import { useRoastEvents } from '../../../roasting/events/use-roast-events';
import type { RoastEvents } from '../../../roasting/events/roast-events';
import { DEFAULT_SESSION_SETTINGS } from '../../../roasting/session/settings';
import type { RoastSession } from '../../../roasting/session/roast-session';
import { useRoastSession } from '../../../roasting/session/use-roast-session';
import type { PhaseData, RoastEvent, RoastSessionView } from '../../../roasting/types';
import type { ChartReference, CurveKey } from '../../../roasting/chart/chart-scene';
import { CurveLegend } from '../../../roasting/chart/CurveLegend';
import { GraphSettingsPanel, type PageOnlySettings } from '../../../roasting/chart/GraphSettingsPanel';
import { LiveChart } from '../../../roasting/chart/LiveChart';
import { SecondaryChart } from '../../../roasting/chart/SecondaryChart';
import { useGraphSettings } from '../../../roasting/chart/use-graph-settings';
import { installLiveChartDriver, type HarnessSource } from './live-chart-driver';
import type { SimulatedRoast, SyntheticCurve } from './harness-model';

const EMPTY_PHASE: PhaseData = emptyPhaseData();
const NO_EVENTS: readonly RoastEvent[] = [];

function scaleFrom(text: string | null): number {
  const n = Number(text);
  return Number.isFinite(n) && n > 0 && n <= 1000 ? n : 10;
}

export function LiveChartHarnessPage() {
  const t = useT();
  const [params] = useSearchParams();
  const [source, setSource] = useState<HarnessSource | null>(null);
  const initialScale = scaleFrom(params.get('scale'));
  const withEvents = params.get('events') !== '0';

  useEffect(() => installLiveChartDriver(setSource, { scale: initialScale, withEvents }), [initialScale, withEvents]);

  return (
    <main className="page">
      <h1>{t('roastingLog.chart.harnessTitle')}</h1>
      {source?.kind === 'session' && <SessionChart roast={source.roast} />}
      {source?.kind === 'synthetic' && <SyntheticChart curve={source.curve} references={source.references} />}
    </main>
  );
}

function SessionChart({ roast }: { roast: SimulatedRoast }) {
  const state = useRoastSession(roast.session);
  return roast.events ? <EventsChart session={roast.session} events={roast.events} view={state} /> : <ChartCard view={state} session={roast.session} />;
}

function EventsChart({ session, events, view }: { session: RoastSession; events: RoastEvents; view: RoastSessionView }) {
  const snapshot = useRoastEvents(events);
  return <ChartCard view={view} session={session} events={snapshot.events} phase={snapshot.phase} />;
}

function SyntheticChart({ curve, references }: { curve: SyntheticCurve; references: readonly ChartReference[] }) {
  const view = useSyncExternalStore(curve.subscribe, curve.getSnapshot);
  return <ChartCard view={view} references={references} />;
}

interface ChartCardProps {
  view: RoastSessionView;
  session?: RoastSession;
  events?: readonly RoastEvent[];
  phase?: PhaseData;
  references?: readonly ChartReference[];
}

function ChartCard({ view, session, events = NO_EVENTS, phase = EMPTY_PHASE, references }: ChartCardProps) {
  const t = useT();
  const graph = useGraphSettings(null);
  const [hidden, setHidden] = useState<ReadonlySet<CurveKey>>(new Set());
  const [hoverControl, setHoverControl] = useState<'power' | 'drumSpeed' | null>(null);
  const [panel, setPanel] = useState(false);
  const [engine, setEngine] = useState<PageOnlySettings>(DEFAULT_SESSION_SETTINGS);
  const [autoSave, setAutoSave] = useState(false);
  const [menu, setMenu] = useState<string>('');
  const { extend } = graph;

  useEffect(() => {
    if (view.roasting || view.monitoring) extend(view);
  }, [view, extend]);

  const toggle = (key: CurveKey) =>
    setHidden((current) => {
      const next = new Set(current);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const last = view.curve[view.curve.length - 1];
  const hasControls = useMemo(() => view.curve.some((s) => s.power !== null), [view.curve, view.curve.length]);

  return (
    <section className="card">
      <div className="row">
        <button type="button" onClick={() => setPanel((p) => !p)}>
          {t('roastingLog.chart.settingsToggle')}
        </button>
        <span className="muted" data-testid="harness-status">
          {Math.floor(view.elapsedSeconds)} s · {view.curve.length} · {menu}
        </span>
      </div>
      {panel && (
        <GraphSettingsPanel
          settings={graph.settings}
          onEdit={graph.edit}
          onSave={graph.save}
          engine={engine}
          onEngineChange={(change) => {
            setEngine((e) => ({ ...e, ...change }));
            session?.setSettings(change);
          }}
          autoSaveEnabled={autoSave}
          onAutoSaveEnabled={setAutoSave}
        />
      )}
      <CurveLegend
        settings={graph.settings}
        hidden={hidden}
        onToggle={toggle}
        curve={view.curve}
        power={last?.power ?? view.gas}
        airflow={last?.airflow ?? view.airflow}
        drumSpeed={last?.drumSpeed ?? view.drumSpeed}
        onHoverControl={setHoverControl}
      />
      <LiveChart
        view={view}
        settings={graph.settings}
        events={events}
        phase={phase}
        references={references}
        hidden={hidden}
        hoverControl={hoverControl}
        onEventClick={(index) => setMenu(`event ${index}`)}
        onContextMenu={({ time }) => setMenu(`menu ${time}`)}
      />
      {hasControls && session && <SecondaryChart curve={view.curve} settings={graph.settings} />}
    </section>
  );
}
