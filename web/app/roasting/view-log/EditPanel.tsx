// The log's correctable fields (bean, weights in grams, notes) with the save and delete buttons.
import { useState } from 'react';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import type { LogEditor } from './use-log-editor';

export function EditPanel({ editor, deleting, onDelete }: { editor: LogEditor; deleting: boolean; onDelete: () => void }) {
  const t = useT();
  const { edits, edit, dirty, saving, save } = editor;
  const [confirming, setConfirming] = useState(false);
  return (
    <section className="card viewlog-edit" aria-labelledby="viewlog-edit-title" data-testid="viewlog-edit">
      <h2 id="viewlog-edit-title">{t('roasting.viewLog.editTitle')}</h2>
      <div className="viewlog-edit__grid">
        <label className="field">
          <span className="field__label">{t('roasting.fields.beanName')}</span>
          <input name="beanName" value={edits.beanName} onChange={(e) => edit({ beanName: e.target.value })} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.fields.inputAmount')} (g)</span>
          <input name="inputAmount" inputMode="decimal" value={edits.inputAmount} onChange={(e) => edit({ inputAmount: e.target.value })} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.fields.outputAmount')} (g)</span>
          <input name="outputAmount" inputMode="decimal" value={edits.outputAmount} onChange={(e) => edit({ outputAmount: e.target.value })} />
        </label>
        <label className="field viewlog-edit__notes">
          <span className="field__label">{t('roasting.viewLog.info.notes')}</span>
          <textarea name="notes" rows={3} value={edits.notes} onChange={(e) => edit({ notes: e.target.value })} />
        </label>
      </div>
      <div className="button-row viewlog-edit__actions">
        <button type="button" className="button button--danger-outline" data-testid="viewlog-delete" disabled={deleting} onClick={() => setConfirming(true)}>
          {t('roasting.viewLog.delete')}
        </button>
        <button type="button" className="button" data-testid="viewlog-save-changes" disabled={!dirty || saving} onClick={() => void save()}>
          {saving ? t('common.saving') : t('roasting.viewLog.saveChanges')}
        </button>
      </div>
      {confirming && (
        <Dialog title={t('common.delete')} danger onCancel={() => setConfirming(false)}>
          <p>{t('roasting.logs.confirmDelete')}</p>
          <div className="button-row">
            <button type="button" className="button button--secondary" onClick={() => setConfirming(false)}>
              {t('common.cancel')}
            </button>
            <button
              type="button"
              className="button button--danger"
              data-testid="viewlog-delete-confirm"
              disabled={deleting}
              onClick={() => {
                setConfirming(false);
                onDelete();
              }}
            >
              {t('common.delete')}
            </button>
          </div>
        </Dialog>
      )}
    </section>
  );
}
