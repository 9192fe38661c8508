// The top layer, redrawn on every change: prediction lines, the hovered control's step line, event dots, RoR
// bubbles, control-change flags, the phase bar with the chip row, and the tooltip. All of it is small, whatever
// the length of the roast.
import { formatRoastTime, phaseSegments } from '../events/phase-metrics';
import type { RoastSample } from '../types';
import { CHIP_ROW, PHASE_BAR, controlAxis, type ChartGeometry, type Rect } from './chart-geometry';
import { sampleIndexAt } from './chart-hits';
import { BOLD_FONT, FONT, colorsFor, type ChartColors, type ChartScene } from './chart-scene';
import { controlFlags, flagText, placeFlag, type FlagControl } from './control-flags';
import { chipContents, layoutChipRow, type ChipRowLayout } from './event-chips';
import { eventDots, temperatureAt } from './event-dots';

export interface Hover {
  x: number;
  y: number;
}

const PREDICTION_STEP_S = 5;
const CHIP_DOT = 8;
const CHIP_PAD = 6;

// BT at `time`, from the newest sample at or before it.
export const btAt = (curve: readonly RoastSample[], time: number) => temperatureAt(curve, time, 'bt');

export function predictionPoints(value: number, ror: number, from: number, to: number): [number, number][] {
  const points: [number, number][] = [[from, value]];
  for (let step = PREDICTION_STEP_S; from + step <= to; step += PREDICTION_STEP_S) points.push([from + step, value + (ror * step) / 60]);
  return points;
}

export function drawOverlay(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, hover: Hover | null): ChipRowLayout {
  const colors = colorsFor(scene.dark);
  ctx.clearRect(0, 0, g.width, g.height);
  ctx.save();
  ctx.beginPath();
  ctx.rect(g.plot.left, g.plot.top, g.plot.right - g.plot.left, g.plot.bottom - g.plot.top);
  ctx.clip();
  drawPredictions(ctx, g, scene);
  drawControlStep(ctx, g, scene);
  drawEventDots(ctx, g, scene, colors);
  const taken: Rect[] = [];
  drawBubbles(ctx, g, scene, taken);
  drawFlags(ctx, g, scene, colors, taken);
  ctx.restore();
  const chips = drawPhaseBarAndChips(ctx, g, scene, colors);
  if (hover) drawTooltip(ctx, g, scene, colors, hover);
  return chips;
}

function drawPredictions(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const { view, settings } = scene;
  const last = view.curve[view.curve.length - 1];
  if (!view.roasting || view.paused || !view.charged || !last) return;
  ctx.lineWidth = 1.5;
  ctx.setLineDash([4, 4]);
  const lines = [
    { key: 'bt', value: last.bt, ror: view.btRor, color: settings.btColor },
    { key: 'et', value: last.et, ror: view.etRor, color: settings.etColor },
  ] as const;
  for (const line of lines) {
    if (scene.hidden.has(line.key) || !Number.isFinite(line.ror)) continue;
    ctx.strokeStyle = line.color;
    ctx.globalAlpha = 0.45;
    ctx.beginPath();
    predictionPoints(line.value, line.ror, last.time, settings.maxTime).forEach(([t, v], i) =>
      i === 0 ? ctx.moveTo(g.x(t), g.yTemp(v)) : ctx.lineTo(g.x(t), g.yTemp(v)),
    );
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
}

function drawControlStep(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const control = scene.hoverControl;
  if (!control) return;
  const range = control === 'power' ? scene.controlRanges.gas : scene.controlRanges.drum;
  const axis = controlAxis(range.min, range.max);
  const y = (v: number) => g.plot.bottom - ((v - axis.min) / (axis.max - axis.min || 1)) * (g.plot.bottom - g.plot.top);
  ctx.strokeStyle = control === 'power' ? '#0d9f8a' : '#d9488a';
  ctx.lineWidth = 2;
  ctx.beginPath();
  let previous: number | null = null;
  let started = false;
  // One point per pixel column is enough for a step line.
  let column = Number.NaN;
  for (const sample of scene.view.curve) {
    const value = sample[control];
    if (value === null) continue;
    const x = g.x(sample.time);
    if (value === previous && Math.floor(x) === column) continue;
    column = Math.floor(x);
    if (!started) ctx.moveTo(x, y(value));
    else {
      ctx.lineTo(x, y(previous!));
      ctx.lineTo(x, y(value));
    }
    started = true;
    previous = value;
  }
  const last = scene.view.curve[scene.view.curve.length - 1];
  if (started && last && previous !== null) ctx.lineTo(g.x(last.time), y(previous));
  ctx.stroke();
}

function drawEventDots(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, colors: ChartColors): void {
  for (const dot of eventDots(scene)) {
    ctx.beginPath();
    ctx.arc(g.x(dot.time), g.yTemp(dot.temp), dot.drop ? 6 : 4, 0, Math.PI * 2);
    ctx.fillStyle = dot.drop ? dot.color : colors.dotFill;
    ctx.fill();
    ctx.lineWidth = 2;
    ctx.strokeStyle = dot.color;
    ctx.stroke();
  }
}

function roundRect(ctx: CanvasRenderingContext2D, r: Rect, radius: number): void {
  ctx.beginPath();
  ctx.roundRect(r.left, r.top, r.right - r.left, r.bottom - r.top, radius);
}

function drawBubbles(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, taken: Rect[]): void {
  const last = scene.view.curve[scene.view.curve.length - 1];
  if (!last) return;
  ctx.font = BOLD_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const bubbles = [
    { key: 'btror', value: scene.view.btRor, color: scene.settings.btRorColor, filled: true },
    { key: 'etror', value: scene.view.etRor, color: scene.settings.etRorColor, filled: false },
  ] as const;
  let lastBottom = Number.NEGATIVE_INFINITY;
  for (const bubble of bubbles) {
    if (scene.hidden.has(bubble.key) || !Number.isFinite(bubble.value)) continue;
    const text = bubble.value.toFixed(1);
    const width = ctx.measureText(text).width + 12;
    const x = Math.min(g.x(last.time) + 8, g.plot.right - width);
    let top = g.yRor(bubble.value) - 9;
    if (top < lastBottom + 2) top = lastBottom + 2;
    const box = { left: x, top, right: x + width, bottom: top + 18 };
    lastBottom = box.bottom;
    taken.push(box);
    roundRect(ctx, box, 9);
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = bubble.color;
    if (bubble.filled) {
      ctx.fillStyle = bubble.color;
      ctx.fill();
    } else {
      ctx.fillStyle = scene.dark ? '#111827' : '#ffffff';
      ctx.fill();
      ctx.stroke();
    }
    ctx.fillStyle = bubble.filled ? '#ffffff' : bubble.color;
    ctx.fillText(text, x + width / 2, top + 9);
  }
}

function flagUnit(control: FlagControl, scene: ChartScene): string {
  return control === 'power' ? '%' : control === 'airflow' ? scene.units.air : scene.units.drum;
}

function drawFlags(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, colors: ChartColors, taken: Rect[]): void {
  const curve = scene.view.curve;
  const flags = controlFlags(curve, scene.airflowTimeline).filter((f) => !scene.hidden.has(f.control));
  if (flags.length === 0) return;
  ctx.font = FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (const flag of flags) {
    const bt = btAt(curve, flag.time);
    if (bt === null) continue;
    const text = flagText(flag, scene.texts.controlName(flag.control), flagUnit(flag.control, scene));
    const size = { width: ctx.measureText(text).width + 10, height: 18 };
    const ax = g.x(flag.time);
    const ay = g.yTemp(bt);
    const placed = placeFlag(ax, ay, size, g.plot, taken);
    const color = flag.control === 'power' ? '#0d9f8a' : flag.control === 'airflow' ? '#8b5cf6' : '#d9488a';
    const b = placed.box;
    ctx.strokeStyle = color;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(ax, ay);
    ctx.lineTo(ax + ((b.left + b.right) / 2 - ax), ay < b.top ? b.top : b.bottom);
    ctx.stroke();
    roundRect(ctx, b, 4);
    ctx.fillStyle = colors.flagBackground;
    ctx.fill();
    ctx.stroke();
    ctx.fillStyle = colors.flagText;
    ctx.fillText(text, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
}

function drawPhaseBarAndChips(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, colors: ChartColors): ChipRowLayout {
  const { view, phase } = scene;
  const last = view.curve.length > 0 ? view.curve[view.curve.length - 1].time : 0;
  const segments = phaseSegments(phase, view.charged, last);
  const { plot } = g;
  for (const segment of segments) {
    const left = Math.max(plot.left, g.x(segment.start));
    const right = Math.min(plot.right, g.x(segment.end));
    if (right <= left) continue;
    ctx.fillStyle = segment.color;
    ctx.fillRect(left, PHASE_BAR.top, right - left, PHASE_BAR.height);
  }
  ctx.font = FONT;
  const contents = chipContents(scene.events, segments, (t) => btAt(view.curve, t), {
    event: scene.texts.eventName,
    segment: scene.texts.segmentName,
  });
  const layout = layoutChipRow(contents, {
    left: 0,
    right: g.width,
    gap: 4,
    measure: (text) => CHIP_DOT + CHIP_PAD * 2 + (text ? ctx.measureText(text).width + 4 : 0),
    anchor: (t) => g.x(t),
  });
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  for (const placed of layout.chips) {
    const box = { left: placed.x, top: CHIP_ROW.top, right: placed.x + placed.width, bottom: CHIP_ROW.top + CHIP_ROW.height };
    roundRect(ctx, box, CHIP_ROW.height / 2);
    ctx.fillStyle = colors.chipBackground;
    ctx.fill();
    ctx.strokeStyle = colors.chipBorder;
    ctx.lineWidth = 1;
    ctx.stroke();
    const cy = CHIP_ROW.top + CHIP_ROW.height / 2;
    ctx.beginPath();
    ctx.arc(placed.x + CHIP_PAD + CHIP_DOT / 2, cy, CHIP_DOT / 2, 0, Math.PI * 2);
    ctx.fillStyle = placed.chip.color;
    ctx.fill();
    if (placed.text) {
      ctx.fillStyle = colors.chipText;
      ctx.fillText(placed.text, placed.x + CHIP_PAD + CHIP_DOT + 4, cy);
    }
  }
  return layout;
}

interface TooltipLine {
  color: string;
  text: string;
}

export function tooltipLines(scene: ChartScene, sample: RoastSample): TooltipLine[] {
  const s = scene.settings;
  const lines: TooltipLine[] = [];
  const curves = [
    { key: 'bt', name: 'BT', value: sample.bt, color: s.btColor, unit: ' °C' },
    { key: 'et', name: 'ET', value: sample.et, color: s.etColor, unit: ' °C' },
    { key: 'btror', name: 'BT ROR', value: sample.btRor, color: s.btRorColor, unit: ' °C/min' },
    { key: 'etror', name: 'ET ROR', value: sample.etRor, color: s.etRorColor, unit: ' °C/min' },
  ] as const;
  for (const c of curves) {
    if (!scene.hidden.has(c.key) && Number.isFinite(c.value)) lines.push({ color: c.color, text: `${c.name}: ${c.value.toFixed(1)}${c.unit}` });
  }
  const controls = [
    { control: 'power', value: sample.power, color: '#0d9f8a' },
    { control: 'airflow', value: sample.airflow, color: '#8b5cf6' },
    { control: 'drumSpeed', value: sample.drumSpeed, color: '#d9488a' },
  ] as const;
  for (const c of controls) {
    if (c.value !== null && !scene.hidden.has(c.control)) lines.push({ color: c.color, text: `${scene.texts.controlName(c.control)}: ${Math.round(c.value)}${flagUnit(c.control, scene)}` });
  }
  return lines;
}

// The sample nearest the pointer, never past the newest one.
export function hoveredSample(curve: readonly RoastSample[], time: number, tolerance: number): RoastSample | null {
  if (curve.length === 0) return null;
  const i = sampleIndexAt(curve, time);
  const candidates = [curve[i], curve[i + 1]].filter((s): s is RoastSample => s !== undefined);
  const best = candidates.reduce((a, b) => (Math.abs(b.time - time) < Math.abs(a.time - time) ? b : a));
  return Math.abs(best.time - time) <= tolerance ? best : null;
}

function drawTooltip(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene, colors: ChartColors, hover: Hover): void {
  const { plot } = g;
  if (hover.x < plot.left || hover.x > plot.right || hover.y < plot.top || hover.y > plot.bottom) return;
  const sample = hoveredSample(scene.view.curve, g.timeAt(hover.x), Math.max(1, scene.settings.updateInterval * 2));
  if (!sample) return;
  const x = g.x(sample.time);
  ctx.strokeStyle = colors.crosshair;
  ctx.lineWidth = 1;
  ctx.setLineDash([]);
  ctx.beginPath();
  ctx.moveTo(x, plot.top);
  ctx.lineTo(x, plot.bottom);
  ctx.stroke();
  const lines = tooltipLines(scene, sample);
  ctx.font = FONT;
  const title = formatRoastTime(sample.time);
  const width = Math.max(ctx.measureText(title).width, ...lines.map((l) => ctx.measureText(l.text).width + 14)) + 16;
  const height = 22 + lines.length * 16;
  const left = x + 12 + width > plot.right ? x - 12 - width : x + 12;
  const top = Math.min(Math.max(plot.top, hover.y - height / 2), plot.bottom - height);
  roundRect(ctx, { left, top, right: left + width, bottom: top + height }, 6);
  ctx.fillStyle = colors.tooltipBackground;
  ctx.fill();
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  ctx.font = BOLD_FONT;
  ctx.fillStyle = colors.tooltipText;
  ctx.fillText(title, left + 8, top + 11);
  ctx.font = FONT;
  lines.forEach((line, i) => {
    const cy = top + 27 + i * 16;
    ctx.fillStyle = line.color;
    ctx.fillRect(left + 8, cy - 4, 8, 8);
    ctx.fillStyle = colors.tooltipText;
    ctx.fillText(line.text, left + 22, cy);
  });
}
