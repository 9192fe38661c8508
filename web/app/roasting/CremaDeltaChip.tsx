// The cremaDelta status chip; a click opens the parameter popover ("Crema-Δ"), whose every change is kept and
// applied to the running indicator at once.
import { useState } from 'react';
import { useT } from '../../frame/i18n';
import { chipText } from '../../roasting/crema-delta/chip-text';
import { CREMA_DELTA_CONFIG_STEPS, type CremaDeltaConfig } from '../../roasting/crema-delta/config';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';

type ScalarKey = Exclude<keyof CremaDeltaConfig, 'colorStopsCpm'>;
const SCALAR_KEYS: readonly ScalarKey[] = ['despikeWinSec', 'smoothTauSec', 'rorWinSec', 'deadbandCpm', 'thetaFlatCpm', 'etStallCeilCpm'];

export function CremaDeltaChip(props: {
  crema: CremaDeltaSnapshot;
  roast: { connected: boolean; charged: boolean };
  onConfig: (patch: Partial<CremaDeltaConfig>) => void;
}) {
  const t = useT();
  const { crema, roast, onConfig } = props;
  const [open, setOpen] = useState(false);
  const chip = chipText(crema.result, roast);
  const { config } = crema;
  const number = (text: string) => (text.trim() === '' ? NaN : Number(text));
  const setScalar = (key: ScalarKey, text: string) => {
    const value = number(text);
    if (Number.isFinite(value)) onConfig({ [key]: value });
  };
  const setStop = (index: number, text: string) => {
    const value = number(text);
    if (!Number.isFinite(value)) return;
    const stops = [...config.colorStopsCpm] as CremaDeltaConfig['colorStopsCpm'];
    stops[index] = value;
    onConfig({ colorStopsCpm: stops });
  };
  return (
    <div className="crema-chip-box">
      <button
        type="button"
        className="crema-chip"
        title={chip.hover}
        data-state={chip.labelKey ?? 'none'}
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="crema-chip__dot" style={{ background: chip.dotColor }} />
        {chip.snowflake && '❄ '}
        {chip.labelKey ? t(chip.labelKey) : 'Crema-Δ'}
        {chip.stallSuffix}
        {chip.intensity && ` · ${chip.intensity}`}
        {chip.delta}
      </button>
      {open && (
        <div className="crema-popover" role="dialog" aria-label="Crema-Δ">
          <strong>Crema-Δ</strong>
          {SCALAR_KEYS.map((key) => (
            <label key={key} className="crema-popover__field">
              <span>{key}</span>
              <input type="number" step={CREMA_DELTA_CONFIG_STEPS[key]} value={config[key]} onChange={(e) => setScalar(key, e.target.value)} />
            </label>
          ))}
          <div className="crema-popover__field">
            <span>colorStopsCpm</span>
            {config.colorStopsCpm.map((stop, index) => (
              <input
                key={index}
                type="number"
                aria-label={`colorStopsCpm ${index + 1}`}
                step={CREMA_DELTA_CONFIG_STEPS.colorStopsCpm}
                value={stop}
                onChange={(e) => setStop(index, e.target.value)}
              />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
