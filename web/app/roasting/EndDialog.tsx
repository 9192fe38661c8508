// The End dialog: what is missing from the batch, the quick charge-weight field, and save / delete / go on.
import { useState, type Dispatch, type SetStateAction } from 'react';
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import { WEIGHT_UNIT_LABELS, type WeightUnit } from '../../frame/weight';
import { endDialogPrompt, readQuickInput, type EndDialogForm } from '../../roasting/live/end-dialog';
import { amountErrors } from '../../roasting/batch-details/amount-errors';
import { switchToTypedBean, typeBeanName, typeInputAmount, typeOutputAmount, type BatchForm } from '../../roasting/batch-details/batch-form';

export function EndDialog({
  form,
  unit,
  saving,
  onSave,
  onDelete,
  onCancel,
  onFormChange,
}: {
  form: EndDialogForm;
  // The batch tab's fields, offered here when the roast has neither a bean nor a weight.
  onFormChange?: Dispatch<SetStateAction<BatchForm>>;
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
  // Once offered the fields stay, so typing into one does not take the others away.
  const [offerFields] = useState(() => prompt === 'missingInfo' && onFormChange !== undefined);

  const save = () => {
    if (prompt !== 'quickInput' || offerFields) return onSave(null);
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
      {offerFields && onFormChange && <BatchFields form={form} unit={unit} onChange={onFormChange} />}
      {prompt === 'quickInput' && !offerFields && (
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
      <div className="end-dialog__buttons">
        {/* Apart from saving: deleting throws the roast away. */}
        <button type="button" className="button button--danger-outline end-dialog__delete" disabled={saving} onClick={() => setConfirmDelete(true)}>
          {t('roastingLog.saveConfirm.delete')}
        </button>
        <button type="button" className="button button--secondary" disabled={saving} onClick={onCancel}>
          {t('roastingLog.saveConfirm.cancel')}
        </button>
        <button type="button" className="button" disabled={saving} onClick={save}>
          {t('roastingLog.saveConfirm.save')}
        </button>
      </div>
    </Dialog>
  );
}

function BatchFields({ form, unit, onChange }: { form: EndDialogForm; unit: WeightUnit; onChange: Dispatch<SetStateAction<BatchForm>> }) {
  const t = useT();
  const info = (key: string, values?: Record<string, string>) => t(`roastingLog.info.${key}`, values);
  const label = WEIGHT_UNIT_LABELS[unit];
  const errors = amountErrors(form.inputAmount, form.outputAmount);
  const errorText = (error: NonNullable<typeof errors.input>) =>
    'label' in error ? t(`roastingLog.${error.key}`, { label: t(`roastingLog.amountLabel.${error.label}`) }) : info('outputAboveInput');
  return (
    <div className="end-dialog__fields" data-box="end-batch-fields">
      <label className="field">
        <span className="field__label">{info('greenBean')}</span>
        <input
          type="text"
          value={form.beanName}
          placeholder={info('greenBeanPlaceholder')}
          onChange={(e) => onChange((f) => typeBeanName(switchToTypedBean(f), e.target.value))}
        />
      </label>
      <label className="field">
        <span className="field__label">{info('inputAmount', { unit: label })}</span>
        <input type="text" inputMode="decimal" value={form.inputAmount} onChange={(e) => onChange((f) => typeInputAmount(f, e.target.value))} />
        {errors.input && <span className="form-error" role="alert">{errorText(errors.input)}</span>}
      </label>
      <label className="field">
        <span className="field__label">{info('outputAmount', { unit: label })}</span>
        <input type="text" inputMode="decimal" value={form.outputAmount} onChange={(e) => onChange((f) => typeOutputAmount(f, e.target.value))} />
        {errors.output && <span className="form-error" role="alert">{errorText(errors.output)}</span>}
      </label>
    </div>
  );
}
