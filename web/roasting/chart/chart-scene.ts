// Everything one frame of the main chart is drawn from, and the colours of both themes. The live screen builds
// the scene from the session view and the events, phase and cremaDelta snapshots as they come.
import type { CremaDeltaSnapshot } from '../crema-delta/crema-delta-indicator';
import type { PhaseSegment } from '../events/phase-metrics';
import type { PhaseData, RoastEvent, RoastSample, RoastSessionView } from '../types';
import type { FlagControl, TimelinePoint } from './control-flags';
import type { GraphSettings } from './graph-settings';

export type CurveKey = 'bt' | 'et' | 'btror' | 'etror' | 'power' | 'airflow' | 'drumSpeed';

export interface ChartReference {
  id: string;
  name: string | null;
  beanName: string | null;
  color: string;
  curve: readonly RoastSample[];
  events: readonly RoastEvent[];
}

export interface ControlRange {
  min: number;
  max: number;
}

export interface ControlRanges {
  gas: ControlRange;
  airflow: ControlRange;
  drum: ControlRange;
}

export const DEFAULT_CONTROL_RANGES: ControlRanges = {
  gas: { min: 0, max: 100 },
  airflow: { min: 80, max: 150 },
  drum: { min: 35, max: 55 },
};

export interface ChartTexts {
  preheat: string;
  eventName: (label: string) => string;
  segmentName: (name: PhaseSegment['name']) => string;
  controlName: (control: FlagControl) => string;
  referenceShortName: (n: number) => string;
  bandLabel: string;
}

export interface ChartScene {
  view: RoastSessionView;
  settings: GraphSettings;
  events: readonly RoastEvent[];
  phase: PhaseData;
  cremaDelta: CremaDeltaSnapshot | null;
  references: readonly ChartReference[];
  hidden: ReadonlySet<CurveKey>;
  hoverControl: 'power' | 'drumSpeed' | null;
  controlRanges: ControlRanges;
  airflowTimeline: readonly TimelinePoint[];
  units: { air: string; drum: string };
  dark: boolean;
  texts: ChartTexts;
}

export interface ChartColors {
  background: string;
  grid: string;
  axis: string;
  label: string;
  preheatZone: string;
  preheatText: string;
  chipBackground: string;
  chipBorder: string;
  chipText: string;
  tooltipBackground: string;
  tooltipText: string;
  crosshair: string;
  dotFill: string;
  band: string;
  bandLine: string;
  flagBackground: string;
  flagText: string;
}

export const LIGHT_COLORS: ChartColors = {
  background: '#ffffff',
  grid: '#eef0f3',
  axis: '#9ca3af',
  label: '#6b7280',
  preheatZone: 'rgba(148, 163, 184, 0.14)',
  preheatText: '#94a3b8',
  chipBackground: '#ffffff',
  chipBorder: '#e5e7eb',
  chipText: '#374151',
  tooltipBackground: 'rgba(17, 24, 39, 0.92)',
  tooltipText: '#f9fafb',
  crosshair: 'rgba(107, 114, 128, 0.5)',
  dotFill: '#ffffff',
  band: 'rgba(16, 185, 129, 0.14)',
  bandLine: '#059669',
  flagBackground: 'rgba(255, 255, 255, 0.92)',
  flagText: '#374151',
};

export const DARK_COLORS: ChartColors = {
  background: 'rgba(255, 255, 255, 0.03)',
  grid: '#1f2937',
  axis: '#4b5563',
  label: '#9ca3af',
  preheatZone: 'rgba(148, 163, 184, 0.10)',
  preheatText: '#64748b',
  chipBackground: '#1f2937',
  chipBorder: '#374151',
  chipText: '#e5e7eb',
  tooltipBackground: 'rgba(249, 250, 251, 0.95)',
  tooltipText: '#111827',
  crosshair: 'rgba(156, 163, 175, 0.5)',
  dotFill: '#111827',
  band: 'rgba(52, 211, 153, 0.16)',
  bandLine: '#34d399',
  flagBackground: 'rgba(31, 41, 55, 0.92)',
  flagText: '#e5e7eb',
};

export const colorsFor = (dark: boolean) => (dark ? DARK_COLORS : LIGHT_COLORS);

export const FONT = '11px system-ui, "Noto Sans CJK KR", sans-serif';
export const BOLD_FONT = '600 11px system-ui, "Noto Sans CJK KR", sans-serif';

// "#rrggbb" with an alpha, for zones and faded overlays.
export function withAlpha(hex: string, alpha: number): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return hex;
  return `rgba(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)}, ${alpha})`;
}
