// The live phase figures the screen shows beside the chart: development ratio, temperature rise, estimates of
// Dry End and First Crack, and the phase bar's segments. Pure functions of the phase record and live values.
import type { PhaseData } from '../types';
import type { PhaseSettings } from './phase-settings';

// m:ss, with a leading "-" before Charge.
export function formatRoastTime(seconds: number): string {
  const whole = Math.round(Math.abs(seconds));
  const text = `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  return seconds < 0 && whole > 0 ? `-${text}` : text;
}

const MAX_ESTIMATE_AHEAD_S = 600;

export type Estimate =
  | { kind: 'done' }
  | { kind: 'estimate'; seconds: number; text: string; marginSec?: number }
  | { kind: 'none' };

export interface LiveInput {
  phase: PhaseData;
  settings: Pick<PhaseSettings, 'dryEndTemp' | 'firstCrackTemp'>;
  elapsed: number;
  bt: number;
  btRor: number;
  recording: boolean;
  // The cremaDelta First Crack estimate, when it offers one.
  cremaEstimate?: { seconds: number; marginSec: number } | null;
}

export interface LiveMetrics {
  chargeTemp: number | null;
  turningPoint: { time: string; temp: number } | null;
  dryEnd: { time: string } | Estimate;
  firstCrack: Estimate;
  dtrTime: string | null;
  dtrPercent: number | null;
  temperatureRise: number | null;
  riseAfterFirstCrack: number | null;
}

const oneDecimal = (value: number) => Math.round(value * 10) / 10;

function extrapolate(target: number, input: LiveInput): Estimate {
  if (!input.recording || !(input.btRor > 0) || !(input.bt > 0)) return { kind: 'none' };
  const remaining = ((target - input.bt) / input.btRor) * 60;
  if (remaining < 0 || remaining > MAX_ESTIMATE_AHEAD_S) return { kind: 'none' };
  const seconds = input.elapsed + remaining;
  return { kind: 'estimate', seconds, text: `~${formatRoastTime(seconds)}` };
}

function dryEndMetric(input: LiveInput): { time: string } | Estimate {
  if (input.phase.dryEndTime !== null) return { time: formatRoastTime(input.phase.dryEndTime) };
  const target = Math.max(80, input.settings.dryEndTemp || 150);
  if (!(input.bt < target)) return { kind: 'none' };
  return extrapolate(target, input);
}

function firstCrackMetric(input: LiveInput): Estimate {
  if (input.phase.firstCrackTime !== null) return { kind: 'done' };
  const crema = input.cremaEstimate;
  if (crema) {
    const text = `~${formatRoastTime(crema.seconds)} ±${crema.marginSec}s`;
    return { kind: 'estimate', seconds: crema.seconds, text, marginSec: crema.marginSec };
  }
  if (!input.recording || !(input.btRor > 0) || !(input.bt > 0)) return { kind: 'none' };
  const target = input.settings.firstCrackTemp || 195;
  if (input.bt >= target) return { kind: 'done' };
  return extrapolate(target, input);
}

export function liveMetrics(input: LiveInput): LiveMetrics {
  const { phase } = input;
  const end = phase.dropTime ?? input.elapsed;
  const fc = phase.firstCrackTime;
  const finalTemp = phase.dropTemp ?? input.bt;
  return {
    chargeTemp: phase.chargeTemp === null ? null : Math.round(phase.chargeTemp),
    turningPoint:
      phase.tpTime === null || phase.tpTemp === null
        ? null
        : { time: formatRoastTime(phase.tpTime), temp: phase.tpTemp },
    dryEnd: dryEndMetric(input),
    firstCrack: firstCrackMetric(input),
    dtrTime: fc === null ? null : formatRoastTime(end - fc),
    dtrPercent: fc === null || !(end > 0) ? null : oneDecimal(((end - fc) / end) * 100),
    temperatureRise: phase.chargeTemp === null ? null : oneDecimal(finalTemp - phase.chargeTemp),
    riseAfterFirstCrack: phase.firstCrackTemp === null ? null : oneDecimal(finalTemp - phase.firstCrackTemp),
  };
}

export interface PhaseSegment {
  name: 'drying' | 'maillard' | 'development';
  start: number;
  end: number;
  color: string;
  // Percent of the roast, 0 decimals for drying and Maillard, 1 for development.
  share: number;
}

// `end` is the Drop time, else the last curve sample's time.
export function phaseSegments(phase: PhaseData, charged: boolean, lastSampleTime: number): PhaseSegment[] {
  if (!charged) return [];
  const end = phase.dropTime ?? lastSampleTime;
  const whole = Math.max(1, end);
  const share = (length: number, decimals: number) => {
    const f = 10 ** decimals;
    return Math.round((length / whole) * 100 * f) / f;
  };
  const dry = phase.dryEndTime;
  const fc = phase.firstCrackTime;
  const segments: PhaseSegment[] = [];
  const dryingEnd = dry ?? end;
  segments.push({ name: 'drying', start: 0, end: dryingEnd, color: '#F2B640', share: share(dryingEnd, 0) });
  if (dry !== null) {
    const maillardEnd = fc ?? end;
    const maillardShare = share(maillardEnd - dry, 0);
    segments.push({ name: 'maillard', start: dry, end: maillardEnd, color: '#F08A3C', share: maillardShare });
  }
  if (fc !== null) segments.push({ name: 'development', start: fc, end, color: '#E5534B', share: share(end - fc, 1) });
  return segments.filter((s) => s.end - s.start > 0);
}
