// The live figures under the header: roast time, BT and ET with their rates and trends, the cremaDelta chip,
// the control values with bars, and the extra channels.
import { useLocale, useT } from '../../frame/i18n';
import type { CremaDeltaConfig } from '../../roasting/crema-delta/config';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import { translateExtraLabel } from '../../roaster/catalog';
import { barFill, type ControlRanges } from '../../roasting/live/controls';
import type { RoastSessionState } from '../../roasting/session/roast-session';
import type { RorTrend } from '../../roasting/types';
import { DEFAULT_GRAPH_SETTINGS, type GraphSettings } from '../../roasting/chart/graph-settings';
import { CremaDeltaChip } from './CremaDeltaChip';

const TREND_ARROW: Record<RorTrend, string> = { rising: '↑', falling: '↓', stable: '→' };
// The user's rising and falling colours per curve (chart settings); a steady rate keeps the text colour.
export type TrendColors = Pick<
  GraphSettings,
  'btRorTrendRisingColor' | 'btRorTrendFallingColor' | 'etRorTrendRisingColor' | 'etRorTrendFallingColor'
>;

export function trendColor(colors: TrendColors, curve: 'bt' | 'et', trend: RorTrend): string | undefined {
  if (trend === 'stable') return undefined;
  return trend === 'rising' ? colors[`${curve}RorTrendRisingColor`] : colors[`${curve}RorTrendFallingColor`];
}

function TempCard(props: { name: string; value: number; ror: number; trend: RorTrend; seconds: number; unit: string; color: string | undefined }) {
  const { name, value, ror, trend, seconds, unit, color } = props;
  return (
    <div className="stat-card" data-testid={`stat-${name.toLowerCase()}`}>
      <div className="stat-card__label">{name}</div>
      <div className="stat-card__value">{value > 0 ? `${value.toFixed(1)}°C` : '-'}</div>
      <div className="stat-card__ror">
        {ror >= 0 ? '▲' : '▼'} {ror >= 0 ? '+' : '−'}
        {Math.abs(ror).toFixed(1)} {unit}{' '}
        <span style={{ color }} data-trend={trend}>
          {TREND_ARROW[trend]} {Math.floor(seconds)}s
        </span>
      </div>
    </div>
  );
}

// A value past its range is shown as read; only the bar stops at the end.
function ControlBar({ name, value, range }: { name: string; value: number | null; range: { min: number; max: number } }) {
  const outside = value !== null && (value > range.max || value < range.min);
  return (
    <div className={outside ? 'control-bar control-bar--outside' : 'control-bar'} title={`${range.min}–${range.max}`}>
      <span className="control-bar__label">{name}</span>
      <span className="control-bar__value">{value === null ? '-' : Math.round(value)}</span>
      <span className="control-bar__track">
        <span className="control-bar__fill" style={{ width: `${barFill(value, range) * 100}%` }} />
      </span>
    </div>
  );
}

export function StatsStrip(props: {
  state: RoastSessionState;
  crema: CremaDeltaSnapshot;
  ranges: ControlRanges;
  onCremaConfig?: (patch: Partial<CremaDeltaConfig>) => void;
  trendColors?: TrendColors;
}) {
  const { state, crema, ranges, onCremaConfig = () => {}, trendColors = DEFAULT_GRAPH_SETTINGS } = props;
  const t = useT();
  const locale = useLocale();
  const preheating = state.monitoring && !state.charged;
  const rorUnit = locale === 'ko' ? '°/분' : '°/min';
  return (
    <section className="stats-strip">
      <div className="stat-card" data-testid="roast-time">
        <div className="stat-card__label">{t(preheating ? 'roastingLog.status.preheating' : 'roastingLog.status.roastingTime')}</div>
        <div className="stat-card__value">{formatRoastTime(state.elapsedSeconds)}</div>
      </div>
      <TempCard name="BT" value={state.bt} ror={state.btRor} trend={state.btRorTrend} seconds={state.btRorTrendDuration} unit={rorUnit} color={trendColor(trendColors, 'bt', state.btRorTrend)} />
      <TempCard name="ET" value={state.et} ror={state.etRor} trend={state.etRorTrend} seconds={state.etRorTrendDuration} unit={rorUnit} color={trendColor(trendColors, 'et', state.etRorTrend)} />
      <CremaDeltaChip crema={crema} roast={{ connected: state.connected, charged: state.charged }} onConfig={onCremaConfig} />
      <div className="control-bars">
        <ControlBar name={t('roastingLog.stats.power')} value={state.gas} range={ranges.gas} />
        <ControlBar name={t('roastingLog.stats.air')} value={state.airflow} range={ranges.airflow} />
        <ControlBar name={t('roastingLog.stats.drum')} value={state.drumSpeed} range={ranges.drumSpeed} />
      </div>
      {state.extras.map((extra) => (
        <div className="stat-card stat-card--small" key={extra.key}>
          <div className="stat-card__label">{translateExtraLabel(extra.label, locale)}</div>
          <div className="stat-card__value">
            {extra.value.toFixed(1)} {extra.unit}
          </div>
        </div>
      ))}
    </section>
  );
}
