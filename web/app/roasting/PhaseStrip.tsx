// The phase figures of the roast so far, in the order roasters read them.
import { useT } from '../../frame/i18n';
import { liveMetrics, type Estimate, formatRoastTime } from '../../roasting/events/phase-metrics';
import type { RoastEventsSnapshot } from '../../roasting/events/roast-events';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';
import type { RoastSessionState } from '../../roasting/session/roast-session';

const signed = (value: number | null) => (value === null ? '-' : `${value >= 0 ? '+' : ''}${value.toFixed(1)}°`);

function estimateText(value: { time: string } | Estimate): string {
  if ('time' in value) return value.time;
  if (value.kind === 'done') return '✓';
  if (value.kind === 'estimate') return value.text;
  return '-';
}

export function PhaseStrip({ state, marks, crema }: { state: RoastSessionState; marks: RoastEventsSnapshot; crema: CremaDeltaSnapshot }) {
  const t = useT();
  const { phase } = marks;
  const fcEstimate = crema.firstCrackEstimate;
  const m = liveMetrics({
    phase,
    settings: marks.settings,
    elapsed: state.elapsedSeconds,
    bt: state.bt,
    btRor: state.btRor,
    recording: state.roasting,
    cremaEstimate: fcEstimate ? { seconds: fcEstimate.seconds, marginSec: fcEstimate.marginSec } : null,
  });
  const time = (value: number | null) => (value === null ? '-' : formatRoastTime(value));
  const temp = (value: number | null) => (value === null ? '-' : `${Math.round(value)}°`);
  const items: [string, string][] = [
    [t('roastingLog.phase.charge'), m.chargeTemp === null ? '-' : `${m.chargeTemp}°`],
    ['TP', m.turningPoint?.time ?? '-'],
    [t('roastingLog.phase.tpTemp'), m.turningPoint ? temp(m.turningPoint.temp) : '-'],
    [t('roastingLog.phase.drying'), estimateText(m.dryEnd)],
    [t('roastingLog.phase.dryingTemp'), temp(phase.dryEndTemp)],
    ['1C', time(phase.firstCrackTime)],
    [t('roastingLog.phase.firstCrackTemp'), temp(phase.firstCrackTemp)],
    [t('roastingLog.phase.dtrTime'), m.dtrTime ?? '-'],
    ['DTR %', m.dtrPercent === null ? '-' : `${m.dtrPercent.toFixed(1)}%`],
    [t('roastingLog.phase.tempRise'), signed(m.temperatureRise)],
    [t('roastingLog.phase.riseAfterFc'), signed(m.riseAfterFirstCrack)],
    [t('roastingLog.phase.fcEstimate'), estimateText(m.firstCrack)],
  ];
  return (
    <section className="phase-strip">
      {items.map(([label, value]) => (
        <div className="phase-strip__item" key={label}>
          <span className="phase-strip__label">{label}</span>
          <span className="phase-strip__value">{value}</span>
        </div>
      ))}
    </section>
  );
}
