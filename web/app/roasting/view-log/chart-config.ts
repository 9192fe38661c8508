// The viewer chart's Chart.js configuration from a roast's curve and events: four curves (BT, ET and their rates of
// rise), a time axis in m:ss, the temperature and rate-of-rise axes, and a dashed line per event.
import type { ChartConfiguration } from '../../../frame/charts';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import type { RoastEvent, RoastSample } from '../../../roasting/types';

// The time axis of a log without a total time.
const DEFAULT_SPAN_S = 720;

export interface ViewerChartTexts {
  bt: string;
  et: string;
  axisTime: string;
  axisTemp: string;
}

export interface ViewerChartTheme {
  text: string;
  grid: string;
}

// 0 .. the largest of the total time (720 when missing), the last sample and the last event.
export function timeAxisMax(totalS: number, samples: readonly Pick<RoastSample, 'time'>[], events: readonly Pick<RoastEvent, 'time'>[]): number {
  const lastSample = samples.length > 0 ? samples[samples.length - 1].time : 0;
  const lastEvent = events.reduce((latest, event) => Math.max(latest, event.time), 0);
  return Math.max(totalS > 0 ? totalS : DEFAULT_SPAN_S, lastSample, lastEvent);
}

const points = (samples: readonly RoastSample[], value: (s: RoastSample) => number) =>
  samples.map((s) => ({ x: s.time, y: value(s) }));

export function viewerChartConfig(
  input: { samples: readonly RoastSample[]; events: readonly RoastEvent[]; totalS: number },
  texts: ViewerChartTexts,
  theme: ViewerChartTheme,
): ChartConfiguration<'line'> {
  const { samples, events, totalS } = input;
  const axisTitle = (text: string) => ({ display: true, text, color: theme.text });
  const ticks = { color: theme.text };
  const grid = { color: theme.grid };
  return {
    type: 'line',
    data: {
      datasets: [
        { label: texts.bt, data: points(samples, (s) => s.bt), borderColor: '#EF5B54', backgroundColor: '#EF5B54', borderWidth: 2, yAxisID: 'y' },
        { label: texts.et, data: points(samples, (s) => s.et), borderColor: '#3b82f6', backgroundColor: '#3b82f6', borderWidth: 2, borderDash: [5, 5], yAxisID: 'y' },
        { label: 'BT ROR', data: points(samples, (s) => s.btRor), borderColor: '#f97316', backgroundColor: '#f97316', borderWidth: 1.5, yAxisID: 'ror' },
        { label: 'ET ROR', data: points(samples, (s) => s.etRor), borderColor: '#22c55e', backgroundColor: '#22c55e', borderWidth: 1.5, borderDash: [3, 3], yAxisID: 'ror' },
      ],
    },
    options: {
      animation: false,
      responsive: true,
      maintainAspectRatio: false,
      // Points are already in time order as {x, y}: no parsing, and long curves are thinned for drawing only.
      parsing: false,
      normalized: true,
      spanGaps: true,
      elements: { point: { radius: 0, hoverRadius: 3 }, line: { tension: 0 } },
      interaction: { mode: 'nearest', axis: 'x', intersect: false },
      scales: {
        x: {
          type: 'linear',
          min: 0,
          max: timeAxisMax(totalS, samples, events),
          title: axisTitle(texts.axisTime),
          ticks: { ...ticks, stepSize: 60, callback: (value) => formatRoastTime(Number(value)) },
          grid,
        },
        y: {
          type: 'linear',
          position: 'left',
          min: 100,
          max: 250,
          title: axisTitle(texts.axisTemp),
          ticks: { ...ticks, stepSize: 10 },
          grid,
        },
        ror: {
          type: 'linear',
          position: 'right',
          min: -5,
          max: 25,
          title: axisTitle('ROR (°C/min)'),
          ticks: { ...ticks, stepSize: 5 },
          grid: { drawOnChartArea: false },
        },
      },
      plugins: {
        legend: { position: 'bottom', labels: { color: theme.text, boxHeight: 2, boxWidth: 24 } },
        tooltip: {
          callbacks: { title: (items) => (items.length > 0 ? formatRoastTime(items[0].parsed.x ?? 0) : '') },
        },
        decimation: { enabled: true, algorithm: 'min-max' },
        markerLines: { lines: events.map((event) => ({ x: event.time, color: event.color, label: event.label })) },
      },
    },
  };
}
