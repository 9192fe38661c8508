// The events tab: the log's events by time; an entry opens in the event dialog, its × removes it.
import { useT } from '../../../frame/i18n';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import type { RoastEvent } from '../../../roasting/types';
import { eventsByTime } from '../../../roast-log/editor/event-edits';

export function EventsPanel({ events, onOpen, onRemove, onAdd }: {
  events: readonly RoastEvent[];
  onOpen: (index: number) => void;
  onRemove: (index: number) => void;
  onAdd: () => void;
}) {
  const t = useT();
  return (
    <div className="viewlog-events" data-testid="viewlog-events">
      <div className="viewlog-events__head">
        <h2>{t('roasting.viewLog.events.title')}</h2>
        <button type="button" className="button button--secondary" data-testid="viewlog-event-add" onClick={onAdd}>
          {t('roasting.viewLog.events.add')}
        </button>
      </div>
      {events.length === 0 ? (
        <p className="muted">{t('roasting.viewLog.events.empty')}</p>
      ) : (
        <ul className="viewlog-events__list">
          {eventsByTime(events).map(({ event, index }) => (
            <li key={index} className="viewlog-events__item">
              <button
                type="button"
                className="viewlog-events__open"
                onClick={() => onOpen(index)}
                onContextMenu={(e) => {
                  e.preventDefault();
                  onOpen(index);
                }}
              >
                <span className="viewlog-events__dot" style={{ background: event.color }} aria-hidden="true" />
                <span className="viewlog-events__label">{event.label}</span>
                <span className="viewlog-events__time">{formatRoastTime(event.time)}</span>
              </button>
              <button type="button" className="icon-button viewlog-events__remove" aria-label={`${t('common.delete')} ${event.label}`} onClick={() => onRemove(index)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
