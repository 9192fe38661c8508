// The roast curve thinned for live sharing: every n-th sample so that at most about `maxPoints` remain, and
// always the newest one, so viewers see where the roast is now.
import type { RoastSample } from '../types';

export function decimateCurve(curve: readonly RoastSample[], maxPoints: number): RoastSample[] {
  const limit = Math.max(2, Math.floor(maxPoints));
  if (curve.length <= limit) return curve.map((s) => ({ ...s }));
  const stride = Math.ceil(curve.length / (limit - 1));
  const kept: RoastSample[] = [];
  for (let i = 0; i < curve.length - 1; i += stride) kept.push({ ...curve[i] });
  kept.push({ ...curve[curve.length - 1] });
  return kept;
}
