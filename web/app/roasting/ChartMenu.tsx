// The chart's right-click menu: events at the clicked time, a control change and a memo.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useT } from '../../frame/i18n';
import { CHART_MENU_CHARGE_COLOR, EVENT_LABELS, eventColor, type ControlKind } from '../../roasting/events/event-labels';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import { CONTROL_CHANGE_LIMITS, controlChange } from '../../roasting/live/chart-menu';
import type { LiveRoast } from '../../roasting/live/live-roast';

const MENU_EVENTS = [EVENT_LABELS.CHARGE, EVENT_LABELS.FIRST_CRACK, EVENT_LABELS.SECOND_CRACK, EVENT_LABELS.DROP];
const EVENT_KEYS: Record<string, string> = {
  [EVENT_LABELS.CHARGE]: 'charge',
  [EVENT_LABELS.FIRST_CRACK]: 'firstCrack',
  [EVENT_LABELS.SECOND_CRACK]: 'secondCrack',
  [EVENT_LABELS.DROP]: 'drop',
};
const CONTROLS: readonly { kind: ControlKind; key: string }[] = [
  { kind: 'Power', key: 'power' },
  { kind: 'Airflow', key: 'air' },
  { kind: 'Drum', key: 'drum' },
];

export function ChartMenu({
  live,
  time,
  x,
  y,
  axis,
  onControlChange,
  onClose,
}: {
  live: LiveRoast;
  time: number;
  x: number;
  y: number;
  axis: { minTime: number; maxTime: number };
  onControlChange: () => void;
  onClose: () => void;
}) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const [values, setValues] = useState<Record<ControlKind, string>>({ Power: '', Airflow: '', Drum: '' });
  const [memo, setMemo] = useState('');
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) close.current();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, []);

  const mark = (label: string) => {
    const color = label === EVENT_LABELS.CHARGE ? CHART_MENU_CHARGE_COLOR : eventColor(label);
    live.events.markAtTime(label, color, time, { min: axis.minTime, max: axis.maxTime });
    onClose();
  };

  const apply = () => {
    const change = controlChange(values);
    if (!change) return;
    for (const { kind, value } of change.events) live.events.addControlChange(kind, value, time);
    live.session.setControlSetpoints(change.setpoints);
    live.session.showControlValues(change.displayed);
    onControlChange();
    onClose();
  };

  const addMemo = () => {
    if (memo.trim() === '') return;
    live.events.addNote(memo.trim(), time);
    onClose();
  };

  const onMemoKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      addMemo();
    }
  };

  return (
    <div ref={box} className="chart-menu" style={{ left: x, top: y }} role="menu" data-testid="chart-menu">
      <div className="chart-menu__title">{t('roastingLog.eventMenu.addEvent', { time: formatRoastTime(time) })}</div>
      <div className="chart-menu__events">
        {MENU_EVENTS.map((label) => (
          <button
            type="button"
            role="menuitem"
            key={label}
            style={{ borderColor: label === EVENT_LABELS.CHARGE ? CHART_MENU_CHARGE_COLOR : eventColor(label) }}
            onClick={() => mark(label)}
          >
            {t(`roastingLog.steps.${EVENT_KEYS[label]}`)}
          </button>
        ))}
      </div>
      <div className="chart-menu__section">
        <div className="chart-menu__title">{t('roastingLog.eventMenu.controlChange')}</div>
        {CONTROLS.map(({ kind, key }) => (
          <label key={kind}>
            {t(`roastingLog.stats.${key}`)}
            <input
              type="number"
              min={0}
              max={CONTROL_CHANGE_LIMITS[kind]}
              value={values[kind]}
              onChange={(event) => setValues({ ...values, [kind]: event.target.value })}
              onKeyDown={(event) => event.key === 'Enter' && apply()}
            />
          </label>
        ))}
        <button type="button" className="button button--secondary" onClick={apply}>
          {t('roastingLog.eventMenu.apply')}
        </button>
      </div>
      <div className="chart-menu__section">
        <div className="chart-menu__title">{t('roastingLog.eventMenu.addMemo')}</div>
        <textarea value={memo} rows={2} onChange={(event) => setMemo(event.target.value)} onKeyDown={onMemoKey} />
        <button type="button" className="button button--secondary" onClick={addMemo}>
          {t('roastingLog.eventMenu.add')}
        </button>
      </div>
    </div>
  );
}
