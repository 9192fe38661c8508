// The curve layer: reference overlays and the four live curves. A full redraw thins the curve to the pixel
// columns; when the curve has only grown since the last draw, just the new segments are stroked on top.
import type { RoastSample } from '../types';
import type { ChartGeometry } from './chart-geometry';
import { FONT, withAlpha, type ChartReference, type ChartScene, type CurveKey } from './chart-scene';
import { seriesPolylines, type Polyline } from './display-decimation';

interface SeriesStyle {
  key: CurveKey;
  value: (s: RoastSample) => number;
  axis: 'temp' | 'ror';
  color: string;
  width: number;
  dash: number[];
}

// Back to front, so BT is drawn last and stays on top.
export function liveSeries(scene: ChartScene): SeriesStyle[] {
  const s = scene.settings;
  const all: SeriesStyle[] = [
    { key: 'etror', value: (p) => p.etRor, axis: 'ror', color: s.etRorColor, width: 1.5, dash: [2, 3] },
    { key: 'btror', value: (p) => p.btRor, axis: 'ror', color: s.btRorColor, width: 1.5, dash: [] },
    { key: 'et', value: (p) => p.et, axis: 'temp', color: s.etColor, width: 2, dash: [] },
    { key: 'bt', value: (p) => p.bt, axis: 'temp', color: s.btColor, width: 3, dash: [] },
  ];
  return all.filter((series) => !scene.hidden.has(series.key));
}

function strokePolylines(ctx: CanvasRenderingContext2D, lines: Polyline[]): number {
  let length = 0;
  ctx.beginPath();
  for (const line of lines) {
    ctx.moveTo(line[0], line[1]);
    for (let i = 2; i < line.length; i += 2) {
      ctx.lineTo(line[i], line[i + 1]);
      length += Math.hypot(line[i] - line[i - 2], line[i + 1] - line[i - 1]);
    }
  }
  ctx.stroke();
  return length;
}

export function referenceLabel(reference: ChartReference, index: number, shortName: (n: number) => string): string {
  const name = (reference.name || reference.beanName || '').slice(0, 8);
  return `[${name || shortName(index + 1)}]`;
}

function drawReferences(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const parts: { value: (p: RoastSample) => number; axis: 'temp' | 'ror'; alpha: number; dash: number[]; suffix: string }[] = [
    { value: (p) => p.bt, axis: 'temp', alpha: 0.5, dash: [8, 4], suffix: 'BT' },
    { value: (p) => p.et, axis: 'temp', alpha: 0.35, dash: [8, 4], suffix: 'ET' },
    { value: (p) => p.btRor, axis: 'ror', alpha: 0.3, dash: [4, 4], suffix: 'BT ROR' },
  ];
  ctx.font = FONT;
  scene.references.forEach((ref, index) => {
    const label = referenceLabel(ref, index, scene.texts.referenceShortName);
    for (const part of parts) {
      const y = part.axis === 'temp' ? g.yTemp : g.yRor;
      const lines = seriesPolylines(ref.curve, { value: part.value, time: (p) => p.time, x: g.x, y });
      if (lines.length === 0) continue;
      ctx.strokeStyle = withAlpha(ref.color, part.alpha);
      ctx.lineWidth = 1.5;
      ctx.setLineDash(part.dash);
      strokePolylines(ctx, lines);
      const last = lines[lines.length - 1];
      ctx.fillStyle = withAlpha(ref.color, Math.min(1, part.alpha + 0.3));
      ctx.textAlign = 'right';
      ctx.textBaseline = 'bottom';
      ctx.fillText(`${label} ${part.suffix}`, last[last.length - 2] - 2, last[last.length - 1] - 3);
    }
    ctx.setLineDash([3, 3]);
    ctx.lineWidth = 1;
    ref.events.forEach((event, i) => {
      const x = g.x(event.time);
      if (x < g.plot.left || x > g.plot.right) return;
      ctx.strokeStyle = withAlpha(ref.color, 0.45);
      ctx.beginPath();
      ctx.moveTo(x, g.plot.top);
      ctx.lineTo(x, g.plot.bottom);
      ctx.stroke();
      const top = i % 2 === 0;
      ctx.fillStyle = withAlpha(ref.color, 0.8);
      ctx.textAlign = 'left';
      ctx.textBaseline = top ? 'top' : 'bottom';
      ctx.fillText(`[${(ref.name || ref.beanName || '').slice(0, 6)}] ${event.label}`, x + 3, top ? g.plot.top + 3 : g.plot.bottom - 3);
    });
  });
  ctx.setLineDash([]);
}

// What a full redraw depends on besides the curve.
export function curveLayerKey(scene: ChartScene, g: ChartGeometry): string {
  const s = scene.settings;
  return JSON.stringify([
    g.width,
    g.height,
    s.minTime,
    s.maxTime,
    s.minTemp,
    s.maxTemp,
    s.minRor,
    s.maxRor,
    s.btColor,
    s.etColor,
    s.btRorColor,
    s.etRorColor,
    [...scene.hidden].sort(),
    scene.references.map((r) => r.id),
  ]);
}

export class CurveLayer {
  private key = '';
  private references: readonly ChartReference[] = [];
  private drawn = 0;
  private first: RoastSample | null = null;
  private firstTime = 0;
  private last: RoastSample | null = null;
  private lastTime = 0;
  // Stroked length per series, so an appended dashed segment continues the dash pattern.
  private lengths = new Map<CurveKey, number>();

  constructor(private readonly ctx: CanvasRenderingContext2D) {}

  // True when `curve` is the drawn curve with samples added at the end (the session appends in place).
  private grewFromDrawn(curve: readonly RoastSample[]): boolean {
    if (this.drawn === 0 || curve.length < this.drawn) return false;
    return (
      curve[0] === this.first && this.first.time === this.firstTime && curve[this.drawn - 1] === this.last && this.last.time === this.lastTime
    );
  }

  draw(g: ChartGeometry, scene: ChartScene): 'full' | 'append' | 'none' {
    const curve = scene.view.curve;
    const key = curveLayerKey(scene, g);
    if (key === this.key && this.sameReferences(scene.references) && this.grewFromDrawn(curve)) {
      if (curve.length === this.drawn) return 'none';
      this.append(g, scene, curve);
      return 'append';
    }
    this.key = key;
    this.references = scene.references;
    this.full(g, scene, curve);
    return 'full';
  }

  // Same roasts with the same curves, whether or not the parent built a new array.
  private sameReferences(references: readonly ChartReference[]): boolean {
    return references.length === this.references.length && references.every((r, i) => r.curve === this.references[i].curve && r.color === this.references[i].color);
  }

  invalidate(): void {
    this.key = '';
  }

  private remember(curve: readonly RoastSample[]): void {
    this.drawn = curve.length;
    this.first = curve[0] ?? null;
    this.firstTime = this.first?.time ?? 0;
    this.last = curve[curve.length - 1] ?? null;
    this.lastTime = this.last?.time ?? 0;
  }

  private beginClip(g: ChartGeometry): void {
    this.ctx.save();
    this.ctx.beginPath();
    this.ctx.rect(g.plot.left, g.plot.top - 2, g.plot.right - g.plot.left, g.plot.bottom - g.plot.top + 4);
    this.ctx.clip();
    this.ctx.lineJoin = 'round';
    this.ctx.lineCap = 'round';
  }

  private full(g: ChartGeometry, scene: ChartScene, curve: readonly RoastSample[]): void {
    const ctx = this.ctx;
    ctx.clearRect(0, 0, g.width, g.height);
    this.beginClip(g);
    drawReferences(ctx, g, scene);
    this.lengths.clear();
    for (const series of liveSeries(scene)) {
      const y = series.axis === 'temp' ? g.yTemp : g.yRor;
      const lines = seriesPolylines(curve, { value: series.value, time: (p) => p.time, x: g.x, y });
      ctx.strokeStyle = series.color;
      ctx.lineWidth = series.width;
      ctx.setLineDash(series.dash);
      ctx.lineDashOffset = 0;
      this.lengths.set(series.key, strokePolylines(ctx, lines));
    }
    ctx.restore();
    this.remember(curve);
  }

  private append(g: ChartGeometry, scene: ChartScene, curve: readonly RoastSample[]): void {
    const ctx = this.ctx;
    const from = this.drawn - 1;
    this.beginClip(g);
    for (const series of liveSeries(scene)) {
      const y = series.axis === 'temp' ? g.yTemp : g.yRor;
      let px = g.x(curve[from].time);
      let py = y(series.value(curve[from]));
      ctx.strokeStyle = series.color;
      ctx.lineWidth = series.width;
      ctx.setLineDash(series.dash);
      let length = this.lengths.get(series.key) ?? 0;
      ctx.lineDashOffset = length;
      ctx.beginPath();
      ctx.moveTo(px, py);
      for (let i = from + 1; i < curve.length; i++) {
        const nx = g.x(curve[i].time);
        const ny = y(series.value(curve[i]));
        ctx.lineTo(nx, ny);
        length += Math.hypot(nx - px, ny - py);
        px = nx;
        py = ny;
      }
      ctx.stroke();
      this.lengths.set(series.key, length);
    }
    ctx.restore();
    this.remember(curve);
  }
}
