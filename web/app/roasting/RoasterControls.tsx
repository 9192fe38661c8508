// Gas, air and drum: a number field kept inside the range and a slider, sent when the value is settled.
import { useEffect, useState } from 'react';
import { useT } from '../../frame/i18n';
import { clampControl, type ControlName, type ControlRange, type ControlRanges } from '../../roasting/live/controls';
import type { ControlSetpoints } from '../../roasting/session/roast-session';

const ROWS: readonly { name: ControlName; key: string; setpoint: keyof ControlSetpoints }[] = [
  { name: 'gas', key: 'gas', setpoint: 'gas' },
  { name: 'airflow', key: 'air', setpoint: 'airflow' },
  { name: 'drumSpeed', key: 'drum', setpoint: 'drum' },
];

function ControlRow({ label, range, value, onSend }: { label: string; range: ControlRange; value: number; onSend: (v: number) => void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const settle = (raw: string) => {
    const clamped = clampControl(raw, range);
    if (clamped === null) return setText(String(value));
    setText(String(clamped));
    if (clamped !== value) onSend(clamped);
  };
  return (
    <div className="roaster-control">
      <label>
        {label} ({range.unit})
        <input
          type="number"
          min={range.min}
          max={range.max}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onBlur={(event) => settle(event.target.value)}
          onKeyDown={(event) => event.key === 'Enter' && settle(event.currentTarget.value)}
        />
      </label>
      <input
        type="range"
        aria-label={label}
        min={range.min}
        max={range.max}
        value={clampControl(text, range) ?? value}
        onChange={(event) => setText(event.target.value)}
        onPointerUp={(event) => settle(event.currentTarget.value)}
        onKeyUp={(event) => settle(event.currentTarget.value)}
      />
    </div>
  );
}

export function RoasterControls({
  ranges,
  setpoints,
  onSend,
}: {
  ranges: ControlRanges;
  setpoints: ControlSetpoints;
  onSend: (name: ControlName, value: number) => void;
}) {
  const t = useT();
  return (
    <section className="roaster-controls">
      <h3>{t('roastingLog.roasterControl.title')}</h3>
      {ROWS.map(({ name, key, setpoint }) => (
        <ControlRow
          key={name}
          label={t(`roastingLog.roasterControl.${key}`)}
          range={ranges[name]}
          value={setpoints[setpoint]}
          onSend={(value) => onSend(name, value)}
        />
      ))}
    </section>
  );
}
