// "신규 생두 입고": a new lot and its receipt row. A coffee that already has an active lot is sent to that lot's
// transaction dialog as a re-receipt instead.
import { useState } from 'react';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useInFlight } from '../../frame/use-in-flight';
import { registerInbound } from '../../inventory/lot-ledger';
import type { InboundCheck, InboundField, InboundForm } from '../../inventory/lot-forms';
import type { CoffeeChoice, GreenBeanLot } from '../../inventory/lot-records';
import { localDate } from '../../inventory/quantities';

const PROCESSING_METHODS = ['Washed', 'Natural', 'Honey', 'Anaerobic', 'Other'];

// The ledger's own methods, plus whatever a linked coffee brought along ("Wet Hulled", "Semi-Washed").
export function ProcessingSelect({ value, onChange }: { value: string; onChange: (event: { target: { value: string } }) => void }) {
  const methods = value && !PROCESSING_METHODS.includes(value) ? [...PROCESSING_METHODS, value] : PROCESSING_METHODS;
  return (
    <select name="processingMethod" value={value} onChange={onChange}>
      <option value="">-</option>
      {methods.map((method) => <option key={method} value={method}>{method}</option>)}
    </select>
  );
}

export function emptyInboundForm(today: Date = new Date()): InboundForm {
  const date = localDate(today);
  return {
    lotNumber: '', coffeeId: '', beanName: '', origin: '', variety: '', processingMethod: '', supplier: '',
    purchaseDate: date, arrivalDate: date, quantity: '', unitPrice: '', moisture: '', storageLocation: '', notes: '',
  };
}

interface Props {
  userId: string;
  coffees: CoffeeChoice[];
  onClose: () => void;
  onSaved: () => void;
  onRedirect: (lot: GreenBeanLot, quantityKg: number, reason: string, notice: string) => void;
}

export function InboundDialog({ userId, coffees, onClose, onSaved, onRedirect }: Props) {
  const t = useT();
  const text = (key: string) => t(`factory.inventory.addModal.${key}`);
  const [form, setForm] = useState<InboundForm>(() => emptyInboundForm());
  const [fieldMessages, setFieldMessages] = useState<InboundCheck['fieldMessages']>({});
  // Every refusal at once, shown inside the dialog above its buttons.
  const [problems, setProblems] = useState<string[]>([]);
  const [busy, runOnce] = useInFlight();
  const set = (key: keyof InboundForm) => (event: { target: { value: string } }) => setForm({ ...form, [key]: event.target.value });

  const chooseCoffee = (id: string) => {
    const coffee = coffees.find((c) => c.id === id);
    setForm({
      ...form,
      coffeeId: id,
      beanName: coffee?.name ?? '',
      origin: coffee?.country ?? '',
      variety: coffee?.variety ?? '',
      processingMethod: coffee?.process ?? '',
    });
  };

  const submit = () =>
    runOnce(async () => {
      const result = await registerInbound(createClient(), userId, form, t);
      setForm(result.form);
      setFieldMessages(result.kind === 'invalid' ? result.check.fieldMessages : {});
      setProblems(result.kind === 'invalid' ? result.check.messages : result.kind === 'error' ? [t(`factory.inventory.${result.key}`)] : []);
      if (result.kind === 'saved') onSaved();
      else if (result.kind === 'redirect') {
        onRedirect(
          result.lot,
          result.quantityKg,
          t('factory.inventory.alerts.reorderReasonDefault'),
          t('factory.inventory.alerts.addLotRedirectedToExistingLot', { lotNumber: result.lot.lot_number }),
        );
      }
    });

  const input = (key: keyof InboundForm, props: Record<string, string> = {}) => (
    <input name={key} value={form[key]} onChange={set(key)} aria-invalid={key in fieldMessages ? true : undefined} {...props} />
  );
  const fieldHint = (key: InboundField) =>
    fieldMessages[key] ? <span className="form-error" data-error={key}>{fieldMessages[key]}</span> : undefined;

  return (
    <Dialog wide title={text('title')} onCancel={onClose}>
      <form className="stack-form dialog-form" onSubmit={(event) => { event.preventDefault(); void submit(); }}>
        <Field label={text('lotNumber')}>{input('lotNumber', { placeholder: text('lotNumberPlaceholder') })}</Field>
        {coffees.length > 0 ? (
          <Field label={text('coffee')}>
            <select name="coffeeId" value={form.coffeeId} onChange={(event) => chooseCoffee(event.target.value)}>
              <option value="">{text('coffeeNone')}</option>
              {coffees.map((coffee) => <option key={coffee.id} value={coffee.id}>{coffee.name}</option>)}
            </select>
          </Field>
        ) : null}
        <Field label={text('beanName')} hint={coffees.length === 0 ? text('beanLinkHint') : undefined}>
          {input('beanName', { placeholder: text('beanNamePlaceholder') })}
        </Field>
        <div className="form-grid">
          <Field label={text('origin')}>{input('origin')}</Field>
          <Field label={text('variety')}>{input('variety')}</Field>
          <Field label={text('processingMethod')}>
            <ProcessingSelect value={form.processingMethod} onChange={set('processingMethod')} />
          </Field>
          <Field label={text('supplier')}>{input('supplier')}</Field>
          <Field label={text('purchaseDate')} hint={fieldHint('purchaseDate')}>{input('purchaseDate', { type: 'date' })}</Field>
          <Field label={text('arrivalDate')} hint={fieldHint('arrivalDate')}>{input('arrivalDate', { type: 'date' })}</Field>
          <Field label={`${text('quantity')} (kg)`} hint={fieldHint('quantity')}>{input('quantity', { inputMode: 'decimal' })}</Field>
          <Field label={`${text('unitPrice')} (₩/kg)`} hint={fieldHint('unitPrice')}>{input('unitPrice', { inputMode: 'decimal' })}</Field>
          <Field label={`${text('moisture')} (%)`} hint={fieldHint('moisture')}>{input('moisture', { inputMode: 'decimal' })}</Field>
          <Field label={text('storageLocation')}>{input('storageLocation')}</Field>
        </div>
        <Field label={text('notes')}>
          <textarea name="notes" value={form.notes} onChange={set('notes')} rows={2} />
        </Field>
        {problems.length > 0 && (
          <ul className="form-error form-problems" role="alert">
            {problems.map((problem) => <li key={problem}>{problem}</li>)}
          </ul>
        )}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('factory.inventory.actions.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>
            {busy ? t('factory.inventory.actions.saving') : text('submit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
