// One event of the log, new or edited: a name, a time as m:ss or seconds, and a colour of the palette.
import { useState, type FormEvent } from 'react';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import type { RoastEvent } from '../../../roasting/types';
import { EVENT_DIALOG_COLORS, eventFromDialog } from '../../../roast-log/editor/event-edits';

export interface EventDraft {
  // The index in the log's events being edited; null for a new one.
  editing: number | null;
  event: RoastEvent;
}

export function EventDialog({ draft, onConfirm, onDelete, onClose }: {
  draft: EventDraft;
  onConfirm: (event: RoastEvent) => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const t = useT();
  const [name, setName] = useState(draft.event.label);
  const [time, setTime] = useState(formatRoastTime(draft.event.time));
  const [color, setColor] = useState(draft.event.color);
  const [error, setError] = useState('');
  const editing = draft.editing !== null;

  const confirm = (event: FormEvent) => {
    event.preventDefault();
    const check = eventFromDialog(name, time, color);
    if (!check.ok) {
      setError(t(`roasting.viewLog.eventModal.${check.key}`));
      return;
    }
    onConfirm(check.event);
  };

  return (
    <Dialog title={t(editing ? 'roasting.viewLog.eventModal.editTitle' : 'roasting.viewLog.eventModal.newTitle')} onCancel={onClose}>
      <form className="stack-form" onSubmit={confirm} data-testid="viewlog-event-dialog">
        <label className="field">
          <span className="field__label">{t('roasting.viewLog.eventModal.nameLabel')}</span>
          <input name="eventName" value={name} placeholder={t('roasting.viewLog.eventModal.namePlaceholder')} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.viewLog.eventModal.timeLabel')}</span>
          <input name="eventTime" value={time} placeholder={t('roasting.viewLog.eventModal.timePlaceholder')} onChange={(e) => setTime(e.target.value)} />
        </label>
        <fieldset className="viewlog-colors">
          <legend className="field__label">{t('roasting.viewLog.eventModal.colorLabel')}</legend>
          <div className="viewlog-colors__swatches">
            {EVENT_DIALOG_COLORS.map((swatch) => (
              <button
                key={swatch}
                type="button"
                className={`viewlog-colors__swatch${swatch.toLowerCase() === color.toLowerCase() ? ' viewlog-colors__swatch--on' : ''}`}
                style={{ background: swatch }}
                aria-label={swatch}
                aria-pressed={swatch.toLowerCase() === color.toLowerCase()}
                onClick={() => setColor(swatch)}
              />
            ))}
          </div>
        </fieldset>
        {error && <p className="form-error" role="alert">{error}</p>}
        <div className="button-row">
          {editing && (
            <button type="button" className="button button--danger-outline" onClick={onDelete}>
              {t('common.delete')}
            </button>
          )}
          <button type="button" className="button button--secondary" onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="button">
            {editing ? t('common.edit') : t('roasting.viewLog.eventModal.addButton')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
