// The events tab: the roast's events in time order; clicking one edits its time, a button deletes it. The event
// list belongs to the session's event bookkeeping; indices handed back are positions in the list as given.
import { useState, type KeyboardEvent } from 'react';
import { useT } from '../../frame/i18n';
import { formatRoastTime } from '../events/phase-metrics';
import type { RoastEvent } from '../types';

export interface EventsTabProps {
  events: readonly RoastEvent[];
  // Answers false when the text was not a time; the editor then stays open.
  onEditTime: (index: number, input: string) => boolean | void;
  onDelete: (index: number) => void;
  // Optional control of which event is being edited (the chart opens one by a click on its line).
  editingIndex?: number | null;
  onEditingChange?: (index: number | null) => void;
}

export function sortedEvents(events: readonly RoastEvent[]): { event: RoastEvent; index: number }[] {
  return events.map((event, index) => ({ event, index })).sort((a, b) => a.event.time - b.event.time);
}

export const timeInputText = (typed: string): string => typed.replace(/[^\d:]/g, '');

export function EventsTab({ events, onEditTime, onDelete, editingIndex, onEditingChange }: EventsTabProps) {
  const t = useT();
  const info = (key: string) => t(`roastingLog.info.${key}`);
  const [ownEditing, setOwnEditing] = useState<number | null>(null);
  const editing = editingIndex !== undefined ? editingIndex : ownEditing;
  const setEditing = (index: number | null) => {
    setOwnEditing(index);
    onEditingChange?.(index);
  };

  if (events.length === 0) {
    return (
      <div className="events-tab">
        <p>{info('noEvents')}</p>
        <p className="muted">{info('noEventsHint')}</p>
      </div>
    );
  }
  return (
    <ul className="events-tab">
      {sortedEvents(events).map(({ event, index }) => (
        <li key={`${index}:${event.label}`} data-event={event.label}>
          <span className="event-dot" style={{ backgroundColor: event.color }} aria-hidden="true" />
          {editing === index ? (
            <TimeEditor
              initial={formatRoastTime(event.time)}
              label={event.label}
              info={info}
              onApply={(text) => {
                if (onEditTime(index, text) !== false) setEditing(null);
              }}
              onCancel={() => setEditing(null)}
            />
          ) : (
            <button type="button" className="event-row" onClick={() => setEditing(index)}>
              <span>{event.label}</span> <span className="num">{formatRoastTime(event.time)}</span>
            </button>
          )}
          <button type="button" className="button button--small button--secondary" title={info('deleteTitle')} onClick={() => onDelete(index)}>
            {info('deleteTitle')}
          </button>
        </li>
      ))}
    </ul>
  );
}

interface EditorProps {
  initial: string;
  label: string;
  info: (key: string) => string;
  onApply: (text: string) => void;
  onCancel: () => void;
}

function TimeEditor({ initial, label, info, onApply, onCancel }: EditorProps) {
  const [text, setText] = useState(initial);
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      onApply(text);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      onCancel();
    }
  };
  return (
    <span className="event-editor">
      <input
        type="text"
        inputMode="numeric"
        aria-label={label}
        placeholder="mm:ss"
        value={text}
        autoFocus
        onChange={(e) => setText(timeInputText(e.target.value))}
        onKeyDown={onKey}
      />
      <button type="button" className="button button--small" onClick={() => onApply(text)}>{info('saveTitle')}</button>
      <button type="button" className="button button--small button--secondary" onClick={onCancel}>{info('cancelTitle')}</button>
    </span>
  );
}
