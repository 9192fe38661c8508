// The six-point radar of cupping cards and the comparison chart: clockwise from the top, each value at value ÷ 10 of
// the radius, one polygon per series.
import { useT } from '../../frame/i18n';
import { RADAR_KEYS, type ScoreKey } from '../../cupping/score-sheet';

export interface RadarSeries {
  values: Partial<Record<ScoreKey, number | null>>;
  color: string;
}

export const RADAR_COLORS = ['#f59e0b', '#3b82f6', '#22c55e', '#8b5cf6', '#ec4899', '#14b8a6', '#f97316', '#6366f1'];

const point = (index: number, fraction: number, radius: number, center: number) => {
  const angle = -Math.PI / 2 + (index * 2 * Math.PI) / RADAR_KEYS.length;
  return [center + Math.cos(angle) * radius * fraction, center + Math.sin(angle) * radius * fraction] as const;
};

export function RadarChart({ series, size = 180 }: { series: RadarSeries[]; size?: number }) {
  const t = useT();
  const center = size / 2;
  const radius = size / 2 - 28;
  const ring = (fraction: number) => RADAR_KEYS.map((_, i) => point(i, fraction, radius, center).join(',')).join(' ');
  return (
    <svg className="cupping-radar" width={size} height={size} viewBox={`0 0 ${size} ${size}`} role="img" aria-label="radar">
      {[0.2, 0.4, 0.6, 0.8, 1].map((f) => <polygon key={f} points={ring(f)} className="cupping-radar__ring" />)}
      {RADAR_KEYS.map((key, i) => {
        const [x, y] = point(i, 1, radius, center);
        const [lx, ly] = point(i, 1.2, radius, center);
        return (
          <g key={key}>
            <line x1={center} y1={center} x2={x} y2={y} className="cupping-radar__ring" />
            <text x={lx} y={ly} textAnchor="middle" dominantBaseline="middle" className="cupping-radar__label">{t(`cupping.radarLabel.${key}`)}</text>
          </g>
        );
      })}
      {series.map((s, n) => (
        <polygon
          key={n}
          data-testid="radar-polygon"
          points={RADAR_KEYS.map((key, i) => point(i, Math.max(0, Math.min(10, Number(s.values[key] ?? 0))) / 10, radius, center).join(',')).join(' ')}
          fill={s.color}
          fillOpacity={0.25}
          stroke={s.color}
          strokeWidth={2}
        />
      ))}
    </svg>
  );
}
