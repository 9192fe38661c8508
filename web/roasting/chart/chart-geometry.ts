// Where things go on the main chart: the plot rectangle inside the canvas, value-to-pixel mappings for the three
// axes, and the tick positions. Pure, so layout rules are tested without a canvas.
import type { GraphSettings } from './graph-settings';

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface ChartGeometry {
  width: number;
  height: number;
  plot: Rect;
  x(time: number): number;
  timeAt(px: number): number;
  yTemp(value: number): number;
  yRor(value: number): number;
}

// Room above the plot for the phase bar and the event chips, left for temperatures, right for RoR.
export const PADDING = { left: 44, right: 44, top: 58, bottom: 26 };
export const PHASE_BAR = { top: 6, height: 8 };
export const CHIP_ROW = { top: 20, height: 20 };

function linear(d0: number, d1: number, r0: number, r1: number) {
  const span = d1 - d0 || 1;
  return (v: number) => r0 + ((v - d0) / span) * (r1 - r0);
}

export function chartGeometry(width: number, height: number, s: GraphSettings): ChartGeometry {
  const plot: Rect = {
    left: PADDING.left,
    top: PADDING.top,
    right: Math.max(PADDING.left + 1, width - PADDING.right),
    bottom: Math.max(PADDING.top + 1, height - PADDING.bottom),
  };
  return {
    width,
    height,
    plot,
    x: linear(s.minTime, s.maxTime, plot.left, plot.right),
    timeAt: linear(plot.left, plot.right, s.minTime, s.maxTime),
    yTemp: linear(s.minTemp, s.maxTemp, plot.bottom, plot.top),
    yRor: linear(s.minRor, s.maxRor, plot.bottom, plot.top),
  };
}

// Multiples of `step` inside [min, max].
export function ticks(min: number, max: number, step: number): number[] {
  if (!(step > 0) || !(max > min)) return [];
  const out: number[] = [];
  for (let v = Math.ceil(min / step) * step; v <= max + 1e-9; v += step) out.push(Math.round(v * 1e6) / 1e6);
  return out;
}

export const timeTicks = (s: GraphSettings) => ticks(s.minTime, s.maxTime, 60);

// Every minute keeps its tick and grid line; on a narrow chart only every 2nd, 5th, … minute is labelled, the
// smallest stride whose labels clear each other. Labelled minutes are multiples of the stride, so 0:00 keeps its label.
const LABEL_STRIDES = [1, 2, 5, 10, 15, 30, 60];
export const TIME_LABEL_GAP = 8;

export function timeLabelStride(pxPerMinute: number, labelWidth: number): number {
  const minutes = (labelWidth + TIME_LABEL_GAP) / Math.max(pxPerMinute, 1e-6);
  return LABEL_STRIDES.find((k) => k >= minutes) ?? Math.ceil(minutes / 60) * 60;
}

export function labelledTimeTicks(times: readonly number[], pxPerMinute: number, labelWidth: number): number[] {
  const stride = timeLabelStride(pxPerMinute, labelWidth);
  return times.filter((t) => Math.round(t / 60) % stride === 0);
}

export const tempTicks = (s: GraphSettings) => ticks(s.minTemp, s.maxTemp, 30);

// The RoR axis keeps the chosen spacing until it would crowd more than nine ticks, then takes 2, 5, 10, 20, …
// times it, so a widened axis reads in round steps rather than in steps of 13 or 16.
export function rorTicks(s: GraphSettings): number[] {
  const base = Math.max(1, s.rorStepSize);
  for (let decade = 1; ; decade *= 10) {
    for (const k of [1, 2, 5]) {
      const list = ticks(s.minRor, s.maxRor, base * k * decade);
      if (list.length <= 9) return list;
    }
  }
}

// The hidden axis of a hovered control: its range plus room above, so the step line stays low in the plot.
export function controlAxis(min: number, max: number): { min: number; max: number } {
  return { min, max: max + 1.5 * (max - min) };
}
