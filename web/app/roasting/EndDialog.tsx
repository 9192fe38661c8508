// The End dialog: what is missing from the batch, the quick charge-weight field, and save / delete / go on.
import { useState } from 'react';
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import { WEIGHT_UNIT_LABELS, type WeightUnit } from '../../frame/weight';
import { endDialogPrompt, readQuickInput, type EndDialogForm } from '../../roasting/live/end-dialog';

export function EndDialog({
  form,
  unit,
  saving,
  onSave,
  onDelete,
  onCancel,
}: {
  form: EndDialogForm;
  unit: WeightUnit;
  saving: boolean;
  // `chargeAmount` is the quick field's value when one was given.
  onSave: (chargeAmount: string | null) => void;
  onDelete: () => void;
  onCancel: () => void;
}) {
  const t = useT();
  const prompt = endDialogPrompt(form);
  const [quick, setQuick] = useState('');
  const [invalid, setInvalid] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const save = () => {
    if (prompt !== 'quickInput') return onSave(null);
    const read = readQuickInput(quick);
    if (read.kind === 'invalid') return setInvalid(true);
    onSave(read.kind === 'charge' ? read.amount : null);
  };

  if (confirmDelete) {
    return (
      <Dialog title={t('roastingLog.saveConfirm.delete')} danger onCancel={() => setConfirmDelete(false)}>
        <p>{t('roastingLog.saveConfirm.deleteConfirm')}</p>
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={() => setConfirmDelete(false)}>
            {t('roastingLog.saveConfirm.cancel')}
          </button>
          <button type="button" className="button button--danger" onClick={onDelete}>
            {t('roastingLog.saveConfirm.delete')}
          </button>
        </div>
      </Dialog>
    );
  }

  return (
    <Dialog title={t('roastingLog.saveConfirm.title')} onCancel={onCancel}>
      <p>{t('roastingLog.saveConfirm.message')}</p>
      {prompt === 'missingInfo' && (
        <p className="notice" role="note">
          {t('roastingLog.saveConfirm.missingInfoWarning')}
        </p>
      )}
      {prompt === 'quickInput' && (
        <label className="field">
          <span className="field__label">
            {t('roastingLog.saveConfirm.quickInputLabel')} ({WEIGHT_UNIT_LABELS[unit]})
          </span>
          <input
            type="text"
            inputMode="decimal"
            value={quick}
            onChange={(event) => {
              setQuick(event.target.value);
              setInvalid(false);
            }}
            onKeyDown={(event) => event.key === 'Enter' && save()}
          />
          <span className="field__hint">{t('roastingLog.saveConfirm.quickInputHint')}</span>
          {invalid && (
            <span className="form-error" role="alert">
              {t('roastingLog.saveConfirm.quickInputInvalid')}
            </span>
          )}
        </label>
      )}
      <div className="button-row">
        <button type="button" className="button button--secondary" disabled={saving} onClick={onCancel}>
          {t('roastingLog.saveConfirm.cancel')}
        </button>
        <button type="button" className="button button--danger-outline" disabled={saving} onClick={() => setConfirmDelete(true)}>
          {t('roastingLog.saveConfirm.delete')}
        </button>
        <button type="button" className="button" disabled={saving} onClick={save}>
          {t('roastingLog.saveConfirm.save')}
        </button>
      </div>
    </Dialog>
  );
}
