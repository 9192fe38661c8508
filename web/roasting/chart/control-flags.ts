// Flags for control changes along the curve, and where each flag sits so that flags and other labels do not
// cover each other. Power and drum flags come from the curve (a move of at least 2 from the last flagged value,
// at least 10 s after it); air flags are the points of the airflow timeline.
import type { RoastSample } from '../types';
import type { Rect } from './chart-geometry';

export type FlagControl = 'power' | 'airflow' | 'drumSpeed';

export interface ControlFlag {
  control: FlagControl;
  time: number;
  value: number;
  direction: 'up' | 'down' | null;
}

export interface TimelinePoint {
  time: number;
  value: number;
}

const MIN_STEP = 2;
const MIN_GAP_S = 10;

function curveFlags(curve: readonly RoastSample[], control: 'power' | 'drumSpeed'): ControlFlag[] {
  const flags: ControlFlag[] = [];
  let last: { time: number; value: number } | null = null;
  for (const sample of curve) {
    const value = sample[control];
    if (value === null || !Number.isFinite(value)) continue;
    if (last === null) {
      last = { time: sample.time, value };
      continue;
    }
    if (Math.abs(value - last.value) >= MIN_STEP && sample.time - last.time >= MIN_GAP_S) {
      flags.push({ control, time: sample.time, value, direction: value > last.value ? 'up' : 'down' });
      last = { time: sample.time, value };
    }
  }
  return flags;
}

function timelineFlags(points: readonly TimelinePoint[]): ControlFlag[] {
  return points.map((p, i) => {
    const before = i > 0 ? points[i - 1].value : null;
    const direction = before === null || before === p.value ? null : p.value > before ? 'up' : 'down';
    return { control: 'airflow', time: p.time, value: p.value, direction };
  });
}

export function controlFlags(curve: readonly RoastSample[], airflowTimeline: readonly TimelinePoint[]): ControlFlag[] {
  return [...curveFlags(curve, 'power'), ...curveFlags(curve, 'drumSpeed'), ...timelineFlags(airflowTimeline)].sort(
    (a, b) => a.time - b.time,
  );
}

export function flagText(flag: ControlFlag, name: string, unit: string): string {
  const arrow = flag.direction === 'up' ? ' ▲' : flag.direction === 'down' ? ' ▼' : '';
  return `${name} ${Math.round(flag.value)}${unit}${arrow}`;
}

export const FLAG_OFFSETS = [44, 76, 108, 140] as const;
const NUDGES = [0, 12, -12, 24, -24] as const;

export interface FlagBox {
  anchorX: number;
  anchorY: number;
  box: Rect;
}

const overlaps = (a: Rect, b: Rect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const inside = (a: Rect, area: Rect) => a.left >= area.left && a.right <= area.right && a.top >= area.top && a.bottom <= area.bottom;

// Tries each offset above, then below the curve, each with small sideways nudges, and takes the first box that
// stays in the plot and clear of everything already placed. `taken` grows with each placed flag.
export function placeFlag(
  anchorX: number,
  anchorY: number,
  size: { width: number; height: number },
  area: Rect,
  taken: Rect[],
): FlagBox {
  const boxAt = (dx: number, dy: number): Rect => {
    const left = anchorX + dx - size.width / 2;
    const top = anchorY + dy - size.height / 2;
    return { left, top, right: left + size.width, bottom: top + size.height };
  };
  let chosen: Rect | null = null;
  search: for (const offset of FLAG_OFFSETS) {
    for (const dy of [-offset, offset]) {
      for (const dx of NUDGES) {
        const box = boxAt(dx, dy);
        if (inside(box, area) && !taken.some((t) => overlaps(t, box))) {
          chosen = box;
          break search;
        }
      }
    }
  }
  const box = chosen ?? boxAt(0, -FLAG_OFFSETS[0]);
  taken.push(box);
  return { anchorX, anchorY, box };
}
