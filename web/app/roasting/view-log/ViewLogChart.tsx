// The viewer's curve on a Chart.js canvas. After the first paint the canvas carries data-painted="1" and the page
// sets the performance mark "viewlog:chart-painted", which the open-time benchmark and the tests wait for.
import { useEffect, useRef } from 'react';
import { Chart, type Plugin } from '../../../frame/charts';
import { useT } from '../../../frame/i18n';
import { useDarkMode } from '../../../frame/use-dark-mode';
import type { RoastEvent, RoastSample } from '../../../roasting/types';
import { viewerChartConfig } from './chart-config';

export const CHART_PAINTED_MARK = 'viewlog:chart-painted';

const firstPaint: Plugin = {
  id: 'viewlogFirstPaint',
  afterRender(chart) {
    const canvas = chart.canvas;
    if (canvas.dataset.painted === '1') return;
    canvas.dataset.painted = '1';
    performance.mark(CHART_PAINTED_MARK);
  },
};

export function ViewLogChart({ samples, events, totalS, onMenu }: {
  samples: readonly RoastSample[];
  events: readonly RoastEvent[];
  totalS: number;
  // A right click: the roast second under the pointer and the pointer's place in the window.
  onMenu?: (seconds: number, x: number, y: number) => void;
}) {
  const t = useT();
  const dark = useDarkMode();
  const canvas = useRef<HTMLCanvasElement>(null);
  const drawn = useRef<Chart | null>(null);

  useEffect(() => {
    if (!canvas.current) return;
    const theme = dark ? { text: '#e7ddd5', grid: 'rgba(255,255,255,0.12)' } : { text: '#4a3f38', grid: 'rgba(0,0,0,0.08)' };
    const texts = {
      bt: t('roasting.chart.btLabel'),
      et: t('roasting.chart.etLabel'),
      axisTime: t('roasting.chart.axisTime'),
      axisTemp: t('roasting.chart.axisTemp'),
    };
    const config = viewerChartConfig({ samples, events, totalS }, texts, theme);
    const chart = new Chart(canvas.current, { ...config, plugins: [firstPaint] });
    drawn.current = chart;
    return () => {
      drawn.current = null;
      chart.destroy();
    };
  }, [samples, events, totalS, dark, t]);

  return (
    <div className="viewlog-chart">
      <canvas
        ref={canvas}
        data-testid="viewlog-chart"
        role="img"
        aria-label={t('roasting.viewLog.chartLabel')}
        onContextMenu={(event) => {
          const chart = drawn.current;
          if (!onMenu || !chart) return;
          event.preventDefault();
          const left = event.currentTarget.getBoundingClientRect().left;
          onMenu(chart.scales.x.getValueForPixel(event.clientX - left) ?? 0, event.clientX, event.clientY);
        }}
      />
    </div>
  );
}
