// Toggles above the chart: the four curves, the reference roasts with their remove buttons, and the controls,
// whose hover shows their step line on the chart.
import { useT } from '../../frame/i18n';
import type { RoastSample } from '../types';
import type { ChartReference, CurveKey } from './chart-scene';
import { referenceLabel } from './curve-layer';
import type { GraphSettings } from './graph-settings';

type ControlKey = 'power' | 'airflow' | 'drumSpeed';

export interface CurveLegendProps {
  settings: GraphSettings;
  hidden: ReadonlySet<CurveKey>;
  onToggle: (key: CurveKey) => void;
  references?: readonly ChartReference[];
  onRemoveReference?: (id: string) => void;
  onClearReferences?: () => void;
  curve: readonly RoastSample[];
  // Current control values (gas as power).
  power: number | null;
  airflow: number | null;
  drumSpeed: number | null;
  airUnit?: string;
  drumUnit?: string;
  onHoverControl?: (control: 'power' | 'drumSpeed' | null) => void;
}

export function CurveLegend(props: CurveLegendProps) {
  const t = useT();
  const s = props.settings;
  const curves: { key: CurveKey; label: string; color: string; dashed?: boolean }[] = [
    { key: 'bt', label: 'BT', color: s.btColor },
    { key: 'et', label: 'ET', color: s.etColor },
    { key: 'btror', label: 'BT RoR', color: s.btRorColor },
    { key: 'etror', label: 'ET RoR', color: s.etRorColor, dashed: true },
  ];
  const controls: { key: ControlKey; label: string; value: number | null; unit: string; color: string }[] = [
    { key: 'power', label: t('roastingLog.legend.power'), value: props.power, unit: '%', color: '#0d9f8a' },
    { key: 'airflow', label: t('roastingLog.legend.air'), value: props.airflow, unit: props.airUnit ?? 'Pa', color: '#8b5cf6' },
    { key: 'drumSpeed', label: t('roastingLog.legend.drum'), value: props.drumSpeed, unit: props.drumUnit ?? 'Hz', color: '#d9488a' },
  ];
  const references = props.references ?? [];
  const hoverable = (key: ControlKey) => (key === 'power' || key === 'drumSpeed' ? key : null);

  return (
    <div className="curve-legend" role="toolbar" aria-label={t('roastingLog.legend.title')}>
      {curves.map((c) => (
        <button key={c.key} type="button" aria-pressed={!props.hidden.has(c.key)} onClick={() => props.onToggle(c.key)}>
          <span className={c.dashed ? 'swatch dashed' : 'swatch'} style={{ color: c.color }} />
          {c.label}
        </button>
      ))}
      {references.map((r, i) => (
        <span key={r.id} className="reference-chip" style={{ color: r.color }}>
          {t('roastingLog.legend.reference')} · {referenceLabel(r, i, (n) => t('roastingLog.reference.shortName', { n })).slice(1, -1)}
          <button type="button" aria-label={t('roastingLog.legend.removeReference')} onClick={() => props.onRemoveReference?.(r.id)}>
            ×
          </button>
        </span>
      ))}
      {references.length > 1 && (
        <button type="button" onClick={props.onClearReferences}>
          {t('roastingLog.header.clearAll')}
        </button>
      )}
      {controls
        .filter((c) => c.value !== null || props.curve.some((p) => p[c.key] !== null))
        .map((c) => (
          <button
            key={c.key}
            type="button"
            aria-pressed={!props.hidden.has(c.key)}
            onClick={() => props.onToggle(c.key)}
            onMouseEnter={() => props.onHoverControl?.(hoverable(c.key))}
            onMouseLeave={() => props.onHoverControl?.(null)}
          >
            <span className="swatch" style={{ color: c.color }} />
            {c.label} {c.value === null ? '-' : `${Math.round(c.value)}${c.unit}`}
          </button>
        ))}
    </div>
  );
}
