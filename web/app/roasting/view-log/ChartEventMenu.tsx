// The chart's right-click menu: an event type at the clicked time, Custom through the event dialog, or a control
// change. A click anywhere else closes it.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useT } from '../../../frame/i18n';
import type { ControlKind } from '../../../roasting/events/event-labels';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import { CONTROL_RANGES, CUSTOM_EVENT, EVENT_TYPES } from '../../../roast-log/editor/event-edits';

export interface MenuPlace {
  time: number;
  x: number;
  y: number;
}

const CONTROL_NAMES: Record<ControlKind, string> = { Power: 'Power', Airflow: 'Air', Drum: 'Drum' };

export function ChartEventMenu({ place, onType, onControl, onClose }: {
  place: MenuPlace;
  onType: (label: string, color: string) => void;
  onControl: (kind: ControlKind, typed: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const [kind, setKind] = useState<ControlKind>('Power');
  const [value, setValue] = useState('');

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [onClose]);

  const apply = (event: FormEvent) => {
    event.preventDefault();
    onControl(kind, value);
  };

  return (
    <div ref={box} className="viewlog-chart-menu" role="menu" style={{ left: place.x, top: place.y }} data-testid="viewlog-chart-menu">
      <p className="viewlog-chart-menu__title">{t('roasting.viewLog.event.addAtTime', { time: formatRoastTime(place.time) })}</p>
      {EVENT_TYPES.map((type) => (
        <button key={type.label} type="button" role="menuitem" onClick={() => onType(type.label, type.color)}>
          <span className="viewlog-events__dot" style={{ background: type.color }} aria-hidden="true" />
          {type.label === CUSTOM_EVENT ? `${type.label}…` : type.label}
        </button>
      ))}
      <form className="viewlog-chart-menu__control" onSubmit={apply}>
        <span className="viewlog-chart-menu__subtitle">{t('roasting.viewLog.event.controlChange')}</span>
        <div className="viewlog-chart-menu__kinds" role="group">
          {(Object.keys(CONTROL_RANGES) as ControlKind[]).map((option) => (
            <button key={option} type="button" aria-pressed={option === kind} className={option === kind ? 'viewlog-chart-menu__kind--on' : ''} onClick={() => setKind(option)}>
              {CONTROL_NAMES[option]}
            </button>
          ))}
        </div>
        <div className="viewlog-chart-menu__row">
          <input name="controlValue" inputMode="numeric" value={value} placeholder={CONTROL_RANGES[kind].placeholder} onChange={(e) => setValue(e.target.value)} />
          <button type="submit" className="button">{t('roasting.viewLog.event.apply')}</button>
        </div>
      </form>
    </div>
  );
}
