// The chip's colour for an intensity: green through yellow and orange to red at the configured stops.

type Rgb = readonly [number, number, number];

const GREEN: Rgb = [34, 197, 94];
const YELLOW: Rgb = [234, 179, 8];
const ORANGE: Rgb = [249, 115, 22];
const RED: Rgb = [220, 38, 38];
export const STALL_COLOR = '#9ca3af';

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

function mix(from: Rgb, to: Rgb, fraction: number): string {
  const f = clamp01(fraction);
  const [r, g, b] = from.map((c, i) => Math.round(c + (to[i] - c) * f));
  return `rgb(${r},${g},${b})`;
}

export function intensityColor(p: number, [y, o, r]: readonly [number, number, number]): string {
  if (p <= y) return mix(GREEN, YELLOW, p / Math.max(0.001, y));
  if (p <= o) return mix(YELLOW, ORANGE, (p - y) / Math.max(0.001, o - y));
  return mix(ORANGE, RED, (p - o) / Math.max(0.001, r - o));
}
