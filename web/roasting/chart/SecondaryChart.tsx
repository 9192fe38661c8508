// The control chart under the main one: power and airflow on a 0–100 axis, drum speed on 0–120, over the same
// time axis, each only when the curve has values for it.
import { useLayoutEffect, useRef, useState } from 'react';
import { useDarkMode } from '../../frame/use-dark-mode';
import type { RoastSample } from '../types';
import { PADDING, ticks } from './chart-geometry';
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
    ctx.beginPath();
    for (const t of ticks(settings.minTime, settings.maxTime, 60)) {
      ctx.moveTo(Math.round(x(t)) + 0.5, plot.top);
      ctx.lineTo(Math.round(x(t)) + 0.5, plot.bottom);
      ctx.fillText(formatRoastTime(t), x(t), plot.bottom + 6);
    }
    ctx.stroke();
    ctx.strokeStyle = colors.axis;
    ctx.strokeRect(plot.left + 0.5, plot.top + 0.5, plot.right - plot.left, plot.bottom - plot.top);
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
