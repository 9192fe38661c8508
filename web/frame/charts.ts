// The one place the page's charts come from: Chart.js with the parts the screens draw (line, bar, pie, radar, their
// scales, legend, tooltip, fills, decimation) registered once, and a plugin for labelled vertical marker lines.
// The live roasting chart draws itself on a canvas of its own and does not use this.
import {
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  Decimation,
  Filler,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  PieController,
  PointElement,
  RadarController,
  RadialLinearScale,
  Title,
  Tooltip,
  type ChartType,
  type Plugin,
} from 'chart.js';

export interface MarkerLine {
  x: number;
  color: string;
  label: string;
}

export interface MarkerLineOptions {
  lines?: readonly MarkerLine[];
  // Label colour; the line's own colour when absent.
  labelColor?: string;
  font?: string;
}

declare module 'chart.js' {
  interface PluginOptionsByType<TType extends ChartType> {
    markerLines?: MarkerLineOptions & { _type?: TType };
  }
}

// Dashed vertical lines at x values of the chart's x scale, each labelled by a vertical text hanging from the top.
export const markerLinesPlugin: Plugin = {
  id: 'markerLines',
  afterDatasetsDraw(chart, _args, options: MarkerLineOptions) {
    const lines = options.lines ?? [];
    const x = chart.scales.x;
    if (!x || lines.length === 0) return;
    const { top, bottom, left, right } = chart.chartArea;
    const { ctx } = chart;
    ctx.save();
    ctx.font = options.font ?? '11px system-ui, sans-serif';
    for (const line of lines) {
      const px = x.getPixelForValue(line.x);
      if (!Number.isFinite(px) || px < left - 0.5 || px > right + 0.5) continue;
      ctx.strokeStyle = line.color;
      ctx.lineWidth = 1.5;
      ctx.setLineDash([4, 4]);
      ctx.beginPath();
      ctx.moveTo(px, top);
      ctx.lineTo(px, bottom);
      ctx.stroke();
      // Beside the line on its right, or on its left where the chart ends (Drop usually sits there).
      const onLeft = px > right - 16;
      ctx.save();
      ctx.translate(onLeft ? px - 3 : px + 3, top + 4);
      ctx.rotate(-Math.PI / 2);
      ctx.textAlign = 'right';
      ctx.textBaseline = onLeft ? 'bottom' : 'top';
      ctx.fillStyle = options.labelColor ?? line.color;
      ctx.fillText(line.label, 0, 0);
      ctx.restore();
    }
    ctx.restore();
  },
};

Chart.register(
  LineController,
  LineElement,
  PointElement,
  BarController,
  BarElement,
  PieController,
  ArcElement,
  RadarController,
  RadialLinearScale,
  LinearScale,
  CategoryScale,
  Legend,
  Tooltip,
  Title,
  Filler,
  Decimation,
  markerLinesPlugin,
);

export { Chart };
export type { ChartConfiguration, ChartDataset, Plugin } from 'chart.js';
