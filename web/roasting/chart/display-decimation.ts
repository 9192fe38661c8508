// Turning a curve into pixel polylines. Once a series has more points than pixel columns, each column keeps its
// first, lowest, highest and last point, which draws the same picture with a few points per column. Only the
// returned polylines are thinned; the curve passed in is never touched.

export type Polyline = number[]; // x0, y0, x1, y1, …

export interface SeriesMapping<T> {
  value: (item: T) => number | null;
  time: (item: T) => number;
  x: (time: number) => number;
  y: (value: number) => number;
}

// Polylines of items[from, to), split where a value is missing.
export function seriesPolylines<T>(items: readonly T[], map: SeriesMapping<T>, from = 0, to = items.length): Polyline[] {
  const lines: Polyline[] = [];
  let line: Polyline = [];
  let column = Number.NaN;
  let kept: number[] = []; // the column's points: x, y pairs in curve order
  let lowY = 0;
  let highY = 0;
  let lowAt = -1;
  let highAt = -1;

  const flushColumn = () => {
    const n = kept.length / 2;
    if (n <= 4) {
      for (let i = 0; i < kept.length; i++) line.push(kept[i]);
    } else {
      const picks = [...new Set([0, lowAt, highAt, n - 1])].sort((a, b) => a - b);
      for (const i of picks) line.push(kept[2 * i], kept[2 * i + 1]);
    }
    kept = [];
  };
  const endLine = () => {
    flushColumn();
    if (line.length >= 2) lines.push(line);
    line = [];
    column = Number.NaN;
  };

  for (let i = Math.max(0, from); i < Math.min(items.length, to); i++) {
    const v = map.value(items[i]);
    if (v === null || !Number.isFinite(v)) {
      endLine();
      continue;
    }
    const px = map.x(map.time(items[i]));
    const py = map.y(v);
    const c = Math.floor(px);
    if (c !== column) {
      flushColumn();
      column = c;
      lowAt = highAt = 0;
      lowY = highY = py;
    } else {
      const k = kept.length / 2;
      if (py < lowY) [lowY, lowAt] = [py, k];
      if (py > highY) [highY, highAt] = [py, k];
    }
    kept.push(px, py);
  }
  endLine();
  return lines;
}
