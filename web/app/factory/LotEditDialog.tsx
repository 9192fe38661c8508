// "로트 수정": the lot's details; a changed stock figure goes through the cloud and is recorded as an adjustment.
import { useState } from 'react';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useInFlight } from '../../frame/use-in-flight';
import { checkLotEditFigures } from '../../inventory/lot-forms';
import { editLot, type LotEdit } from '../../inventory/lot-ledger';
import type { GreenBeanLot, LotStatus } from '../../inventory/lot-records';
import { ProcessingSelect } from './InboundDialog';

interface Props {
  lot: GreenBeanLot;
  onClose: () => void;
  onDone: () => void;
}

const text = (value: string | number | null) => (value === null ? '' : String(value));

export function LotEditDialog({ lot, onClose, onDone }: Props) {
  const t = useT();
  const [edit, setEdit] = useState<LotEdit>({
    beanName: lot.bean_name,
    stock: text(lot.current_quantity_kg),
    origin: text(lot.origin),
    variety: text(lot.variety),
    processingMethod: text(lot.processing_method),
    supplier: text(lot.supplier),
    arrivalDate: text(lot.arrival_date),
    unitPrice: text(lot.unit_price),
    storageLocation: text(lot.storage_location),
    status: lot.status,
    notes: text(lot.notes),
  });
  const [busy, runOnce] = useInFlight();
  const [fieldError, setFieldError] = useState<{ field: 'stock' | 'unitPrice'; message: string } | null>(null);
  const [failure, setFailure] = useState('');
  const set = (key: keyof LotEdit) => (event: { target: { value: string } }) => setEdit({ ...edit, [key]: event.target.value });
  const label = (key: string) => t(`factory.inventory.addModal.${key}`);
  const errorOf = (field: 'stock' | 'unitPrice') =>
    fieldError?.field === field ? <span className="form-error" data-error={field}>{fieldError.message}</span> : undefined;

  const submit = () =>
    runOnce(async () => {
      setFailure('');
      const figures = checkLotEditFigures(edit.stock, edit.unitPrice, t);
      setFieldError(figures.ok ? null : { field: figures.field, message: figures.message });
      if (!figures.ok) return;
      const result = await editLot(createClient(), lot, edit, figures.figures, t('factory.inventory.editModal.adjustReason'));
      if (result.ok) onDone();
      else if (result.reload) {
        // The details were saved but the stock was not: say so where the list is reloaded.
        window.alert(t(`factory.inventory.${result.key}`));
        onDone();
      } else setFailure(t(`factory.inventory.${result.key}`));
    });

  return (
    <Dialog wide title={t('factory.inventory.editModal.title')} onCancel={onClose}>
      <form className="stack-form dialog-form" onSubmit={(event) => { event.preventDefault(); void submit(); }}>
        <Field label={label('beanName')}><input name="beanName" value={edit.beanName} onChange={set('beanName')} /></Field>
        <Field label={`${t('factory.inventory.editModal.stock')} (kg)`} hint={errorOf('stock') ?? t('factory.inventory.editModal.stockHint')}>
          <input name="stock" inputMode="decimal" value={edit.stock} onChange={set('stock')} />
        </Field>
        <div className="form-grid">
          <Field label={label('origin')}><input name="origin" value={edit.origin} onChange={set('origin')} /></Field>
          <Field label={label('variety')}><input name="variety" value={edit.variety} onChange={set('variety')} /></Field>
          <Field label={label('processingMethod')}>
            <ProcessingSelect value={edit.processingMethod} onChange={set('processingMethod')} />
          </Field>
          <Field label={label('supplier')}><input name="supplier" value={edit.supplier} onChange={set('supplier')} /></Field>
          <Field label={label('arrivalDate')}><input name="arrivalDate" type="date" value={edit.arrivalDate} onChange={set('arrivalDate')} /></Field>
          <Field label={`${label('unitPrice')} (₩/kg)`} hint={errorOf('unitPrice')}><input name="unitPrice" inputMode="decimal" value={edit.unitPrice} onChange={set('unitPrice')} /></Field>
          <Field label={label('storageLocation')}><input name="storageLocation" value={edit.storageLocation} onChange={set('storageLocation')} /></Field>
          <Field label={t('factory.inventory.editModal.status')}>
            <select name="status" value={edit.status} onChange={(event) => setEdit({ ...edit, status: event.target.value as LotStatus })}>
              {(['active', 'depleted', 'expired'] as const).map((status) => (
                <option key={status} value={status}>{t(`factory.inventory.status.${status}`)}</option>
              ))}
            </select>
          </Field>
        </div>
        <Field label={label('notes')}><textarea name="notes" rows={2} value={edit.notes} onChange={set('notes')} /></Field>
        {failure && <p className="form-error" role="alert">{failure}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('factory.inventory.actions.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>
            {busy ? t('factory.inventory.actions.saving') : t('factory.inventory.actions.save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
