// What the status chip shows for an engine result: dot colour, label key, stall seconds, intensity and Δ.
import type { CremaDeltaResult, CremaDeltaStatus } from './engine';

export interface ChipText {
  dotColor: string;
  // Null while the chip has nothing true to say (no roaster, or no Charge yet): it shows its name only.
  labelKey: `cremaDelta.${CremaDeltaStatus}` | null;
  // " · 42s" for a stall that has lasted, else empty.
  stallSuffix: string;
  snowflake: boolean;
  intensity: string;
  delta: string;
  hover: string;
}

const MINUS = '−';

function signed(value: number, decimals: number, plus: string): string {
  const text = Math.abs(value).toFixed(decimals);
  return value < 0 && Number(text) !== 0 ? `${MINUS}${text}` : `${plus}${text}`;
}

const NO_STATE: ChipText = {
  dotColor: 'transparent',
  labelKey: null,
  stallSuffix: '',
  snowflake: false,
  intensity: '',
  delta: '',
  hover: 'Crema-Δ',
};

// Without a connected roaster or before Charge the rates describe no roast, so no state is claimed.
export function chipText(result: CremaDeltaResult | null, roast: { connected: boolean; charged: boolean } = { connected: true, charged: true }): ChipText {
  if (!roast.connected || !roast.charged) return NO_STATE;
  if (!result) {
    return {
      dotColor: '#22c55e',
      labelKey: 'cremaDelta.normal',
      stallSuffix: '',
      snowflake: false,
      intensity: '',
      delta: '',
      hover: 'Crema-Δ',
    };
  }
  const stall = result.status === 'stall';
  return {
    dotColor: result.color,
    labelKey: `cremaDelta.${result.status}`,
    stallSuffix: stall && result.sinceSec > 0 ? ` · ${result.sinceSec}s` : '',
    snowflake: stall,
    intensity: `P ${signed(result.p, 0, '')}`,
    delta: ` · Δ${signed(result.delta, 1, '+')}`,
    hover: `P ${result.p.toFixed(1)} · ETr ${result.etr.toFixed(1)} · BTr ${result.btr.toFixed(1)} (°C/min)`,
  };
}
