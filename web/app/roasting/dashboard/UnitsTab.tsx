// The units tab: the choice applies to every screen only when saved.
import { useEffect, useState } from 'react';
import { useT } from '../../../frame/i18n';
import { WEIGHT_UNITS, type WeightUnit } from '../../../frame/weight';
import { useWeightUnit } from '../../../frame/weight-unit';

export const SAVED_NOTICE_MS = 2500;

export function UnitsTab() {
  const t = useT();
  const u = (key: string) => t(`roasting.dashboard.units.${key}`);
  const { unit, setUnit } = useWeightUnit();
  const [choice, setChoice] = useState<WeightUnit>(unit);
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (!saved) return;
    const timer = window.setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [saved]);
  return (
    <section className="dash-units" data-testid="dash-units">
      <h2>{u('title')}</h2>
      <p className="muted">{u('description')}</p>
      <div className="dash-unit-choices" role="radiogroup" aria-label={u('title')}>
        {WEIGHT_UNITS.map((value) => (
          <label key={value} className={`card dash-unit${choice === value ? ' dash-unit--chosen' : ''}`}>
            <input type="radio" name="weight-unit" value={value} checked={choice === value} onChange={() => setChoice(value)} />
            <strong>{u(`${value}.name`)}</strong>
            <span className="muted">{u(`${value}.description`)}</span>
            <span>{u(`${value}.example`)}</span>
            {unit === value && <span className="dash-badge">{u('current')}</span>}
          </label>
        ))}
      </div>
      <button
        type="button"
        className="button"
        disabled={choice === unit}
        onClick={() => {
          setUnit(choice);
          setSaved(true);
        }}
        data-testid="dash-units-save"
      >
        {u('save')}
      </button>
      {saved && <p role="status" className="dash-saved">{u('saved')}</p>}
    </section>
  );
}
