// The automatic detection settings with their thresholds, and the First Crack temperature learnt from past roasts.
import { useT } from '../../frame/i18n';
import { firstCrackTempSuggestion } from '../../roasting/crema-delta/band';
import type { CremaDeltaSnapshot } from '../../roasting/crema-delta/crema-delta-indicator';
import type { PhaseSettings } from '../../roasting/events/phase-settings';

type NumberField = 'chargeDropThreshold' | 'dryEndTemp' | 'firstCrackTemp' | 'dropDropThreshold' | 'dropTemp';

const RANGES: Record<NumberField, [number, number]> = {
  chargeDropThreshold: [1, 20],
  dryEndTemp: [100, 180],
  firstCrackTemp: [180, 220],
  dropDropThreshold: [1, 15],
  dropTemp: [190, 230],
};

function NumberInput({ field, settings, onChange }: { field: NumberField; settings: PhaseSettings; onChange: (p: Partial<PhaseSettings>) => void }) {
  const [min, max] = RANGES[field];
  return (
    <input
      type="number"
      className="auto-detect__number"
      min={min}
      max={max}
      value={settings[field]}
      onChange={(event) => {
        const value = Number(event.target.value);
        if (event.target.value !== '' && Number.isFinite(value)) onChange({ [field]: value });
      }}
    />
  );
}

export function AutoDetectPanel({
  settings,
  crema,
  onChange,
}: {
  settings: PhaseSettings;
  crema: CremaDeltaSnapshot;
  onChange: (patch: Partial<PhaseSettings>) => void;
}) {
  const t = useT();
  const suggestion = firstCrackTempSuggestion(crema.profile.fcTemp, settings.firstCrackTemp);
  const box = (field: 'autoChargeEnabled' | 'autoDryEndEnabled' | 'autoFirstCrackEnabled' | 'autoDropEnabled', label: string) => (
    <label className="checkbox">
      <input type="checkbox" checked={settings[field]} onChange={(event) => onChange({ [field]: event.target.checked })} />
      {label}
    </label>
  );
  const tempMode = settings.dropMode === 'temp';
  return (
    <section className="auto-detect">
      <h3>{t('roastingLog.autoDetect.title')}</h3>
      <div className="auto-detect__row">
        {box('autoChargeEnabled', t('roastingLog.autoDetect.charge'))}
        <NumberInput field="chargeDropThreshold" settings={settings} onChange={onChange} /> °C↓
      </div>
      <div className="auto-detect__row">
        {box('autoDryEndEnabled', t('roastingLog.autoDetect.dryEnd'))}
        <NumberInput field="dryEndTemp" settings={settings} onChange={onChange} /> °C
      </div>
      <div className="auto-detect__row">
        {box('autoFirstCrackEnabled', t('roastingLog.autoDetect.firstCrack'))}
        <NumberInput field="firstCrackTemp" settings={settings} onChange={onChange} /> °C
      </div>
      {suggestion && (
        <div className="auto-detect__suggestion">
          {t(suggestion.key, { n: suggestion.n, temp: suggestion.temp })}{' '}
          <button type="button" className="button button--text" onClick={() => onChange({ firstCrackTemp: suggestion.temp })}>
            {t('roastingLog.autoDetect.fcTempApply')}
          </button>
        </div>
      )}
      <div className="auto-detect__row">
        {box('autoDropEnabled', t('roastingLog.autoDetect.drop'))}
        <button type="button" className="button button--secondary" onClick={() => onChange({ dropMode: tempMode ? 'drop' : 'temp' })}>
          {tempMode ? t('roastingLog.autoDetect.modeTemp') : t('roastingLog.autoDetect.modeDrop')}
        </button>
        {tempMode ? (
          <>
            <NumberInput field="dropTemp" settings={settings} onChange={onChange} /> °C
          </>
        ) : (
          <>
            <NumberInput field="dropDropThreshold" settings={settings} onChange={onChange} /> °C↓
          </>
        )}
      </div>
    </section>
  );
}
