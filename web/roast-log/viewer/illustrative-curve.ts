// A plausible roast shape for a log saved without samples (typed in or imported), so its chart is never empty.
// The waves only keep the lines from looking ruled; the curve carries no measured data.
import type { RoastSample } from '../../roasting/types';

const STEP_S = 5;
const oneDecimal = (value: number) => Math.round(value * 10) / 10;
// 0 is what a log without samples stores for its temperatures and total time: it means "not known".
const orDefault = (value: number | null | undefined, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;

export function illustrativeCurve(chargeTemp?: number | null, dropTemp?: number | null, totalS?: number | null): RoastSample[] {
  const a = orDefault(chargeTemp, 180);
  const b = orDefault(dropTemp, 215);
  const total = orDefault(totalS, 720);
  const points: RoastSample[] = [];
  for (let t = 0; t <= total; t += STEP_S) {
    const r = t / total;
    const bt = a + r * (b - a) + 3 * Math.sin(t / 50);
    const btRor = 15 - 10 * r + 2 * Math.sin(t / 40);
    points.push({
      time: t,
      bt: oneDecimal(bt),
      et: oneDecimal(bt + 20 + 2 * Math.sin(t / 30)),
      btRor: oneDecimal(btRor),
      etRor: oneDecimal(btRor + 2 + Math.sin(t / 35)),
      power: oneDecimal(70 + 10 * Math.sin(t / 60)),
      airflow: oneDecimal(50 + 30 * r),
      drumSpeed: 55,
      gas: null,
      // No instant was ever measured.
      timestamp: '',
    });
  }
  return points;
}
