// "입출고 처리": withdraw from, add to or correct one lot. The stock changes first, through the cloud; the ledger
// row then records the balance the cloud answered. Refusals are shown inside the dialog, which stays open; after a
// failed move it shows the lot as it now stands, and a move whose stock went through is never offered again.
import { useState } from 'react';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useInFlight } from '../../frame/use-in-flight';
import { useWeightUnit } from '../../frame/weight-unit';
import { moveLotStock } from '../../inventory/lot-ledger';
import { checkMoveFigure, type LotMoveType } from '../../inventory/lot-forms';
import { loadLot, type GreenBeanLot } from '../../inventory/lot-records';

export interface MovePreset {
  type: LotMoveType;
  quantity: string;
  reason: string;
  // Why the dialog opened on this lot (a re-receipt redirected from the new inbound dialog).
  notice?: string;
}

interface Props {
  lot: GreenBeanLot;
  preset?: MovePreset;
  onClose: () => void;
  onDone: () => void;
}

export function LotMoveDialog({ lot: opened, preset, onClose, onDone }: Props) {
  const t = useT();
  const { fmtKg } = useWeightUnit();
  const text = (key: string) => t(`factory.inventory.transactionModal.${key}`);
  const [lot, setLot] = useState(opened);
  const [type, setType] = useState<LotMoveType>(preset?.type ?? 'out');
  const [figure, setFigure] = useState(preset?.quantity ?? '');
  const [reason, setReason] = useState(preset?.reason ?? '');
  const [notes, setNotes] = useState('');
  const [figureError, setFigureError] = useState('');
  const [failure, setFailure] = useState('');
  // The stock moved but its ledger row was not written: only closing is left.
  const [moved, setMoved] = useState(false);
  const [busy, runOnce] = useInFlight();
  const current = Number(lot.current_quantity_kg);

  const submit = () =>
    runOnce(async () => {
      if (moved) return;
      setFailure('');
      const check = checkMoveFigure(figure, type, current, t);
      setFigureError(check.ok ? '' : check.message);
      if (!check.ok) return;
      const client = createClient();
      const result = await moveLotStock(client, lot, { type, figureKg: check.value ?? 0, reason, notes });
      if (result.ok) {
        onDone();
        return;
      }
      setFailure(t(`factory.inventory.${result.key}`));
      setMoved(result.moved);
      const now = await loadLot(client, lot.id);
      if (now) setLot(now);
    });

  return (
    <Dialog title={text('title')} onCancel={onClose}>
      <form className="stack-form dialog-form" onSubmit={(event) => { event.preventDefault(); void submit(); }}>
        {preset?.notice && <p className="dialog-notice" role="status">{preset.notice}</p>}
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
        <Field label={`${text('quantity')} (kg)`} hint={figureError ? <span className="form-error" role="alert" data-error="figure">{figureError}</span> : undefined}>
          <input
            name="figure"
            inputMode="decimal"
            value={figure}
            aria-invalid={figureError ? true : undefined}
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
        {failure && <p className="form-error" role="alert" data-error="move">{failure}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={moved ? onDone : onClose}>{t('factory.inventory.actions.cancel')}</button>
          <button type="submit" className="button" disabled={busy || moved}>{t('factory.inventory.transactionModal.submit', { type: text(`types.${type}`) })}</button>
        </div>
      </form>
    </Dialog>
  );
}
