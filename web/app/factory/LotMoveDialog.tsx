// "입출고 처리": withdraw from, add to or correct one lot. The stock changes first, through the cloud; the ledger
// row then records the balance the cloud answered.
import { useState } from 'react';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useInFlight } from '../../frame/use-in-flight';
import { useWeightUnit } from '../../frame/weight-unit';
import { moveLotStock } from '../../inventory/lot-ledger';
import { checkMoveFigure, type LotMoveType } from '../../inventory/lot-forms';
import type { GreenBeanLot } from '../../inventory/lot-records';

export interface MovePreset {
  type: LotMoveType;
  quantity: string;
  reason: string;
}

interface Props {
  lot: GreenBeanLot;
  preset?: MovePreset;
  onClose: () => void;
  onDone: () => void;
}

export function LotMoveDialog({ lot, preset, onClose, onDone }: Props) {
  const t = useT();
  const { fmtKg } = useWeightUnit();
  const text = (key: string) => t(`factory.inventory.transactionModal.${key}`);
  const [type, setType] = useState<LotMoveType>(preset?.type ?? 'out');
  const [figure, setFigure] = useState(preset?.quantity ?? '');
  const [reason, setReason] = useState(preset?.reason ?? '');
  const [notes, setNotes] = useState('');
  const [busy, runOnce] = useInFlight();
  const current = Number(lot.current_quantity_kg);

  const submit = () =>
    runOnce(async () => {
      const check = checkMoveFigure(figure, type, current);
      if (!check.ok) {
        window.alert(check.message);
        return;
      }
      const result = await moveLotStock(createClient(), lot, { type, figureKg: check.value ?? 0, reason, notes });
      if (!result.ok) {
        window.alert(t(`factory.inventory.${result.key}`));
        return;
      }
      onDone();
    });

  return (
    <Dialog title={text('title')} onCancel={onClose}>
      <form className="stack-form dialog-form" onSubmit={(event) => { event.preventDefault(); void submit(); }}>
        <dl className="facts">
          <dt>{t('factory.inventory.columns.beanName')}</dt><dd>{lot.bean_name}</dd>
          <dt>{t('factory.inventory.columns.lotNumber')}</dt><dd>{lot.lot_number}</dd>
          <dt>{text('currentStock')}</dt><dd data-cell="current">{fmtKg(current)}</dd>
        </dl>
        <Field label={text('type')}>
          <select name="type" value={type} onChange={(event) => setType(event.target.value as LotMoveType)}>
            {(['out', 'in', 'adjustment'] as const).map((value) => (
              <option key={value} value={value}>{text(`types.${value}`)}</option>
            ))}
          </select>
        </Field>
        <Field label={`${text('quantity')} (kg)`}>
          <input
            name="figure"
            inputMode="decimal"
            value={figure}
            placeholder={type === 'adjustment' ? text('adjustPlaceholder') : ''}
            onChange={(event) => setFigure(event.target.value)}
          />
        </Field>
        <Field label={text('reason')}>
          <input name="reason" value={reason} onChange={(event) => setReason(event.target.value)} />
        </Field>
        <Field label={text('notes')}>
          <input name="notes" value={notes} onChange={(event) => setNotes(event.target.value)} />
        </Field>
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('factory.inventory.actions.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{t('factory.inventory.transactionModal.submit', { type: text(`types.${type}`) })}</button>
        </div>
      </form>
    </Dialog>
  );
}
