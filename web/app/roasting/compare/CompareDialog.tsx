// Several saved roasts compared on one chart. The curves are read when the dialog opens; each roast can be hidden,
// events shown as markers. Closing keeps the caller's selection; "clear" asks the caller to empty it.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Chart, type ChartConfiguration } from '../../../frame/charts';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { useDarkMode } from '../../../frame/use-dark-mode';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import { compareSeries, loadComparedLogs, type ComparedLog, type ComparedSeries } from '../../../roast-log/compare/compare-series';
import './compare.css';

type Loaded = { kind: 'loading' } | { kind: 'failed'; message: string } | { kind: 'ready'; logs: ComparedLog[] };

function chartConfig(end: number, series: readonly ComparedSeries[], showEvents: boolean, texts: { axisTime: string; axisTemp: string; rate: string }, dark: boolean): ChartConfiguration<'line'> {
  const text = dark ? '#e7ddd5' : '#4a3f38';
  const grid = { color: dark ? 'rgba(255,255,255,0.12)' : 'rgba(0,0,0,0.08)' };
  const labels = Array.from({ length: end + 1 }, (_, second) => formatRoastTime(second));
  // Ticks on whole quarter, half or full minutes, at most about sixteen of them.
  const step = [15, 30, 60, 120, 300, 600].find((seconds) => end / seconds <= 16) ?? 900;
  const line = (s: ComparedSeries, label: string, data: (number | null)[], axis: 'y' | 'ror', dash: number[], width: number) => ({
    label: `${s.name} ${label}`,
    data,
    borderColor: s.color,
    backgroundColor: s.color,
    borderDash: dash,
    borderWidth: width,
    yAxisID: axis,
  });
  return {
    type: 'line',
    data: {
      labels,
      datasets: series.flatMap((s) => [
        line(s, 'BT', s.bt, 'y', [], 2),
        line(s, 'ET', s.et, 'y', [6, 4], 2),
        line(s, 'BT RoR', s.btRor, 'ror', [], 1),
        line(s, 'ET RoR', s.etRor, 'ror', [2, 3], 1),
      ]),
    },
    options: {
      animation: false,
      responsive: true,
      maintainAspectRatio: false,
      spanGaps: true,
      elements: { point: { radius: 0, hoverRadius: 3 }, line: { tension: 0 } },
      interaction: { mode: 'index', intersect: false },
      scales: {
        x: { type: 'category', ticks: { color: text, autoSkip: false, maxRotation: 0, callback: (_, index) => (index % step === 0 ? labels[index] : null) }, grid, title: { display: true, text: texts.axisTime, color: text } },
        y: { type: 'linear', position: 'left', ticks: { color: text }, grid, title: { display: true, text: texts.axisTemp, color: text } },
        ror: { type: 'linear', position: 'right', ticks: { color: text }, grid: { drawOnChartArea: false }, title: { display: true, text: texts.rate, color: text } },
      },
      plugins: {
        legend: { display: false },
        decimation: { enabled: false },
        markerLines: { lines: showEvents ? series.flatMap((s) => s.markers) : [] },
      },
    },
  };
}

export function CompareDialog({ client, userId, ids, onClose, onClear }: {
  client: SupabaseClient;
  userId: string;
  ids: readonly string[];
  onClose: () => void;
  onClear: () => void;
}) {
  const t = useT();
  const dark = useDarkMode();
  const [loaded, setLoaded] = useState<Loaded>({ kind: 'loading' });
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const [showEvents, setShowEvents] = useState(false);
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    let live = true;
    loadComparedLogs(client, userId, ids).then(
      (logs) => live && setLoaded({ kind: 'ready', logs }),
      (error: unknown) => live && setLoaded({ kind: 'failed', message: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      live = false;
    };
    // The selection is read once, when the dialog opens.
  }, []);

  const compared = useMemo(() => (loaded.kind === 'ready' ? compareSeries(loaded.logs) : null), [loaded]);

  useEffect(() => {
    if (!compared || !canvas.current) return;
    const visible = compared.series.filter((s) => !hidden.has(s.id));
    const texts = { axisTime: t('roasting.chart.axisTime'), axisTemp: t('roasting.chart.axisTemp'), rate: t('roasting.compare.rateAxis') };
    const chart = new Chart(canvas.current, chartConfig(compared.end, visible, showEvents, texts, dark));
    canvas.current.dataset.painted = '1';
    return () => chart.destroy();
  }, [compared, hidden, showEvents, dark, t]);

  const toggle = (id: string) =>
    setHidden((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <Dialog title={t('roasting.compare.title')} wide onCancel={onClose}>
      <div className="compare" data-testid="compare-dialog">
        {loaded.kind === 'loading' && <p className="muted">{t('roasting.compare.loading')}</p>}
        {loaded.kind === 'failed' && <p className="form-error" role="alert">{t('roasting.compare.loadError', { message: loaded.message })}</p>}
        {compared && (
          <>
            <div className="compare__tools">
              <ul className="compare__logs">
                {compared.series.map((s) => {
                  const off = hidden.has(s.id);
                  return (
                    <li key={s.id}>
                      <button
                        type="button"
                        className={`compare__log${off ? ' compare__log--off' : ''}`}
                        aria-pressed={!off}
                        aria-label={t(off ? 'roasting.compare.show' : 'roasting.compare.hide', { name: s.name })}
                        data-testid="compare-log"
                        onClick={() => toggle(s.id)}
                      >
                        <span className="compare__swatch" style={{ background: s.color }} aria-hidden="true" />
                        {s.name}
                      </button>
                    </li>
                  );
                })}
              </ul>
              <label className="compare__events">
                <input type="checkbox" checked={showEvents} onChange={(e) => setShowEvents(e.target.checked)} /> {t('roasting.compare.showEvents')}
              </label>
            </div>
            <div className="compare__chart">
              <canvas
                ref={canvas}
                data-testid="compare-chart"
                data-axis-end={compared.end}
                data-shown={compared.series.filter((s) => !hidden.has(s.id)).length}
                role="img"
                aria-label={t('roasting.compare.title')}
              />
            </div>
          </>
        )}
        <div className="button-row">
          <button type="button" className="button button--secondary" data-testid="compare-clear" onClick={() => {
            onClear();
            onClose();
          }}>
            {t('roasting.compare.clear')}
          </button>
          <button type="button" className="button" data-testid="compare-close" onClick={onClose}>
            {t('common.close')}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
