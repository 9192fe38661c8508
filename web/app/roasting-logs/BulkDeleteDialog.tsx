// Confirming a bulk delete: the number of selected logs must be typed before the delete is offered.
import { useState, type FormEvent } from 'react';
import { Dialog } from '../../frame/Dialog';
import { RichText, useT } from '../../frame/i18n';

const bold = { b: (text: string) => <strong>{text}</strong> };

export function BulkDeleteDialog({ count, onConfirm, onCancel }: { count: number; onConfirm: () => void; onCancel: () => void }) {
  const t = useT();
  const [typed, setTyped] = useState('');
  const matches = typed.trim() === String(count);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (matches) onConfirm();
  };
  return (
    <Dialog title={t('roasting.logs.bulkDelete.title')} danger onCancel={onCancel}>
      <form className="stack-form" onSubmit={submit} data-testid="logs-bulk-dialog">
        <p>{t('roasting.logs.bulkDelete.description')}</p>
        <label className="field">
          <span className="field__label">
            <RichText text={t('roasting.logs.bulkDelete.confirmLabel', { count })} tags={bold} />
          </span>
          <input name="confirmCount" inputMode="numeric" autoComplete="off" value={typed} onChange={(e) => setTyped(e.target.value)} />
        </label>
        <p className="form-error">{t('roasting.logs.bulkDelete.irreversible')}</p>
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onCancel}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="button button--danger" disabled={!matches} data-testid="logs-bulk-confirm">
            {t('roasting.logs.bulkDelete.confirmButton')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
