// The control chart under the main one: power and airflow on a 0–100 axis, drum speed on 0–120, over the same
// time axis, each only when the curve has values for it.
import { useLayoutEffect, useRef, useState } from 'react';
import { useDarkMode } from '../../frame/use-dark-mode';
import type { RoastSample } from '../types';
import { PADDING, labelledTimeTicks, ticks, type Rect } from './chart-geometry';
import { FONT, colorsFor } from './chart-scene';
import { seriesPolylines } from './display-decimation';
import type { GraphSettings } from './graph-settings';
import { formatRoastTime } from '../events/phase-metrics';

export interface SecondaryChartProps {
  curve: readonly RoastSample[];
  settings: GraphSettings;
  airUnit?: string;
  drumUnit?: string;
  height?: number;
}

export interface SecondarySeries {
  key: 'power' | 'airflow' | 'drumSpeed';
  label: string;
  color: string;
  max: number;
}

export function secondarySeries(curve: readonly RoastSample[], airUnit = 'Pa', drumUnit = 'Hz'): SecondarySeries[] {
  const all: SecondarySeries[] = [
    { key: 'power', label: 'Power (%)', color: '#0d9f8a', max: 100 },
    { key: 'airflow', label: `Airflow (${airUnit})`, color: '#8b5cf6', max: 100 },
    { key: 'drumSpeed', label: `Drum Speed (${drumUnit})`, color: '#d9488a', max: 120 },
  ];
  return all.filter((s) => curve.some((p) => p[s.key] !== null));
}

export function SecondaryChart({ curve, settings, airUnit, drumUnit, height = 160 }: SecondaryChartProps) {
  const dark = useDarkMode();
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [width, setWidth] = useState(0);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    setWidth(Math.floor(element.clientWidth));
    const observer = new ResizeObserver(() => setWidth(Math.floor(element.clientWidth)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const series = secondarySeries(curve, airUnit, drumUnit);
  const frame = useRef(0);
  const draw = useRef<() => void>(() => {});

  // Drawn once per frame with the latest props, however often the curve changes in between.
  useLayoutEffect(() => {
    if (!frame.current) frame.current = requestAnimationFrame(() => draw.current());
  });
  useLayoutEffect(
    () => () => {
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    },
    [],
  );

  draw.current = () => {
    frame.current = 0;
    const ctx = canvas.current?.getContext('2d');
    if (!ctx || width <= 0 || !canvas.current) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.current.width = Math.round(width * ratio);
    canvas.current.height = Math.round(height * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const colors = colorsFor(dark);
    const plot = { left: PADDING.left, right: width - PADDING.right, top: 22, bottom: height - PADDING.bottom };
    const span = settings.maxTime - settings.minTime || 1;
    const x = (time: number) => plot.left + ((time - settings.minTime) / span) * (plot.right - plot.left);
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = colors.background;
    ctx.fillRect(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
    ctx.strokeStyle = colors.grid;
    ctx.font = FONT;
    ctx.fillStyle = colors.label;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    const minutes = ticks(settings.minTime, settings.maxTime, 60);
    ctx.beginPath();
    for (const t of minutes) {
      ctx.moveTo(Math.round(x(t)) + 0.5, plot.top);
      ctx.lineTo(Math.round(x(t)) + 0.5, plot.bottom);
    }
    // Quarter lines of the value axes, which share their fractions (0–100 and 0–120).
    for (const f of [0.25, 0.5, 0.75]) {
      const y = Math.round(plot.bottom - f * (plot.bottom - plot.top)) + 0.5;
      ctx.moveTo(plot.left, y);
      ctx.lineTo(plot.right, y);
    }
    ctx.stroke();
    const widest = Math.max(0, ...minutes.map((t) => ctx.measureText(formatRoastTime(t)).width));
    for (const t of labelledTimeTicks(minutes, x(60) - x(0), widest)) ctx.fillText(formatRoastTime(t), x(t), plot.bottom + 6);
    ctx.strokeStyle = colors.axis;
    ctx.strokeRect(plot.left + 0.5, plot.top + 0.5, plot.right - plot.left, plot.bottom - plot.top);
    drawValueAxes(ctx, plot, series, colors.label);
    let legendX = plot.left;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'middle';
    for (const s of series) {
      const y = (v: number) => plot.bottom - (v / s.max) * (plot.bottom - plot.top);
      ctx.save();
      ctx.beginPath();
      ctx.rect(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
      ctx.clip();
      ctx.strokeStyle = s.color;
      ctx.lineWidth = 2;
      ctx.beginPath();
      for (const line of seriesPolylines(curve, { value: (p) => p[s.key], time: (p) => p.time, x, y })) {
        ctx.moveTo(line[0], line[1]);
        for (let i = 2; i < line.length; i += 2) ctx.lineTo(line[i], line[i + 1]);
      }
      ctx.stroke();
      ctx.restore();
      ctx.fillStyle = s.color;
      ctx.fillRect(legendX, 7, 10, 3);
      ctx.fillStyle = colors.label;
      ctx.fillText(s.label, legendX + 14, 9);
      legendX += ctx.measureText(s.label).width + 30;
    }
  };

  return (
    <div ref={box} className="secondary-chart" style={{ height }} data-testid="secondary-chart">
      <canvas ref={canvas} />
    </div>
  );
}

// Power and airflow read on the left (0–100), drum speed on the right (0–120) in its colour.
function drawValueAxes(ctx: CanvasRenderingContext2D, plot: Rect, series: readonly SecondarySeries[], labelColor: string): void {
  ctx.textBaseline = 'middle';
  const y = (fraction: number) => plot.bottom - fraction * (plot.bottom - plot.top);
  const left = series.find((s) => s.max === 100);
  const drum = series.find((s) => s.key === 'drumSpeed');
  for (const fraction of [0, 0.5, 1]) {
    if (left) {
      ctx.fillStyle = labelColor;
      ctx.textAlign = 'right';
      ctx.fillText(String(fraction * left.max), plot.left - 6, y(fraction));
    }
    if (drum) {
      ctx.fillStyle = drum.color;
      ctx.textAlign = 'left';
      ctx.fillText(String(fraction * drum.max), plot.right + 6, y(fraction));
    }
  }
}
