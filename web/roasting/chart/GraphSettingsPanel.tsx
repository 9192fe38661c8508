// The chart settings panel: every chart setting, plus the engine's page-only settings handed in by the screen,
// and the save button. Numbers are committed on Enter or when the field is left; refused input snaps back.
import { useState, type ReactNode } from 'react';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { AUTO_SAVE_INTERVALS, type SessionSettings } from '../session/settings';
import { SETTINGS_SAVED_KEY, type GraphSettingKey, type GraphSettings } from './graph-settings';

export type PageOnlySettings = Pick<SessionSettings, 'rorSmoothing' | 'rorSmoothingWindow' | 'tempSmoothing' | 'tempSmoothingWindow' | 'autoSaveInterval'>;

export interface GraphSettingsPanelProps {
  settings: GraphSettings;
  onEdit: (key: GraphSettingKey, value: unknown) => void;
  onSave: () => Promise<boolean>;
  engine: PageOnlySettings;
  onEngineChange: (change: Partial<PageOnlySettings>) => void;
  autoSaveEnabled: boolean;
  onAutoSaveEnabled: (enabled: boolean) => void;
}

function NumberField({ label, value, step, onCommit }: { label: string; value: number; step?: number; onCommit: (v: number) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null && draft.trim() !== '') onCommit(Number(draft));
    setDraft(null);
  };
  return (
    <label>
      <span>{label}</span>
      <input
        type="number"
        step={step}
        value={draft ?? String(value)}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === 'Enter' && commit()}
      />
    </label>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label>
      <span>{label}</span>
      {children}
    </label>
  );
}

const NUMBER_KEYS: { key: GraphSettingKey; step?: number }[] = [
  { key: 'minTime' },
  { key: 'maxTime' },
  { key: 'minTemp' },
  { key: 'maxTemp' },
  { key: 'minRor' },
  { key: 'maxRor' },
  { key: 'rorInterval' },
  { key: 'rorStepSize' },
  { key: 'updateInterval', step: 0.1 },
  { key: 'autoExtendTimeStep' },
  { key: 'autoExtendTempStep' },
  { key: 'autoExtendRorStep' },
];

const COLOR_KEYS: GraphSettingKey[] = [
  'btColor',
  'etColor',
  'btRorColor',
  'etRorColor',
  'btRorTrendRisingColor',
  'etRorTrendRisingColor',
  'btRorTrendFallingColor',
  'etRorTrendFallingColor',
];

const SWITCH_KEYS: GraphSettingKey[] = ['autoExtendTime', 'autoExtendTemp', 'autoExtendRor', 'alertSoundEnabled'];

export function GraphSettingsPanel(props: GraphSettingsPanelProps) {
  const t = useT();
  const { showSuccess, showError } = useToast();
  const [saving, setSaving] = useState(false);
  const s = props.settings;
  const label = (key: string) => t(`roastingLog.graphSettings.${key}`);

  const save = async () => {
    setSaving(true);
    const ok = await props.onSave();
    setSaving(false);
    if (ok) showSuccess(t(SETTINGS_SAVED_KEY));
    else showError(t('roastingLog.graphSettings.saveFailed'));
  };

  return (
    <section className="graph-settings-panel" aria-label={label('title')} data-testid="graph-settings-panel">
      {NUMBER_KEYS.map(({ key, step }) => (
        <NumberField key={key} label={label(key)} value={s[key] as number} step={step} onCommit={(v) => props.onEdit(key, v)} />
      ))}
      {COLOR_KEYS.map((key) => (
        <Field key={key} label={label(key)}>
          <input type="color" value={(s[key] as string).toLowerCase()} onChange={(e) => props.onEdit(key, e.target.value)} />
        </Field>
      ))}
      {SWITCH_KEYS.map((key) => (
        <Field key={key} label={label(key)}>
          <input type="checkbox" checked={s[key] as boolean} onChange={(e) => props.onEdit(key, e.target.checked)} />
        </Field>
      ))}
      <Field label={label('eventDisplayMode')}>
        <select value={s.eventDisplayMode} onChange={(e) => props.onEdit('eventDisplayMode', e.target.value)}>
          {(['bt', 'et', 'vertical'] as const).map((mode) => (
            <option key={mode} value={mode}>
              {label(`eventDisplay.${mode}`)}
            </option>
          ))}
        </select>
      </Field>
      <Field label={label('alertLeadSec')}>
        <select value={s.alertLeadSec} onChange={(e) => props.onEdit('alertLeadSec', Number(e.target.value))}>
          {[30, 60, 90, 120].map((sec) => (
            <option key={sec} value={sec}>
              {sec}
            </option>
          ))}
        </select>
      </Field>
      <Field label={label('rorSmoothing')}>
        <input type="checkbox" checked={props.engine.rorSmoothing} onChange={(e) => props.onEngineChange({ rorSmoothing: e.target.checked })} />
      </Field>
      <NumberField label={label('rorSmoothingWindow')} value={props.engine.rorSmoothingWindow} onCommit={(v) => props.onEngineChange({ rorSmoothingWindow: v })} />
      <Field label={label('tempSmoothing')}>
        <input type="checkbox" checked={props.engine.tempSmoothing} onChange={(e) => props.onEngineChange({ tempSmoothing: e.target.checked })} />
      </Field>
      <NumberField label={label('tempSmoothingWindow')} value={props.engine.tempSmoothingWindow} onCommit={(v) => props.onEngineChange({ tempSmoothingWindow: v })} />
      <Field label={label('autoSave')}>
        <input type="checkbox" checked={props.autoSaveEnabled} onChange={(e) => props.onAutoSaveEnabled(e.target.checked)} />
      </Field>
      <Field label={label('autoSaveInterval')}>
        <select value={props.engine.autoSaveInterval} onChange={(e) => props.onEngineChange({ autoSaveInterval: Number(e.target.value) })}>
          {AUTO_SAVE_INTERVALS.map((sec) => (
            <option key={sec} value={sec}>
              {sec}
            </option>
          ))}
        </select>
      </Field>
      <div className="panel-actions">
        <button type="button" className="primary" disabled={saving} onClick={() => void save()}>
          {label('saveSettings')}
        </button>
      </div>
    </section>
  );
}
