// Receiving, issuing or counting the stock of one coffee or blend; the movement row follows the procedure's figure.
import { useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { useInFlight } from '../../../frame/use-in-flight';
import { typedNumberOrNull } from '../../../frame/typed-number';
import { useWeightUnit } from '../../../frame/weight-unit';
import { changeItemStock, type StockItemType, type StockMode } from '../../../inventory/coffee-stock';
import { round2 } from '../../../inventory/quantities';

export interface StockTarget {
  type: StockItemType;
  id: string;
  name: string;
  currentKg: number;
}

export interface StockMovement {
  name: string;
  mode: StockMode;
  amountKg: number;
  newKg: number;
}

const SUFFIX: Record<StockItemType, string> = { 'coffee-green': ' (생두)', 'coffee-roasted': ' (원두)', blend: '' };

const PREVIEW_KEY: Record<StockMode, string> = { add: 'previewAdd', subtract: 'previewSubtract', set: 'previewSet' };

export function StockDialog({ client, userId, target, onClose, onChanged }: {
  client: SupabaseClient;
  userId: string;
  target: StockTarget;
  onClose: () => void;
  onChanged: (target: StockTarget, movement: StockMovement, warning?: string) => void;
}) {
  const t = useT();
  const b = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.beans.${key}`, values);
  const { fmtKg } = useWeightUnit();
  const [mode, setMode] = useState<StockMode>('add');
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, runOnce] = useInFlight();
  const typed = typedNumberOrNull(amount);

  const save = () =>
    runOnce(async () => {
      const itemName = `${target.name}${SUFFIX[target.type]}`;
      const result = await changeItemStock(client, { type: target.type, id: target.id, userId, itemName, currentKg: target.currentKg }, mode, amount, note);
      if (!result.ok) {
        setProblem(result.message);
        return;
      }
      const moved = mode === 'set' ? round2(typed ?? 0) : round2(Math.abs(result.newKg - target.currentKg));
      onChanged(target, { name: itemName, mode, amountKg: moved, newKg: result.newKg }, result.warning);
    });

  return (
    <Dialog title={b('stockDialog', { name: target.name })} onCancel={onClose}>
      <form className="stack-form" data-testid="dash-stock-dialog" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <p>{b('current', { amount: fmtKg(target.currentKg) })}</p>
        <fieldset className="dash-modes">
          <legend>{b('mode')}</legend>
          {(['add', 'subtract', 'set'] as const).map((value) => (
            <label key={value}>
              <input type="radio" name="stock-mode" value={value} checked={mode === value} onChange={() => setMode(value)} /> {b(value)}
            </label>
          ))}
        </fieldset>
        <label className="field">
          <span className="field__label">{b('amount')}</span>
          <input name="amount" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{b('note')}</span>
          <input name="note" value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
        {typed !== null && typed >= 0 && <p className="muted" data-testid="dash-stock-preview">{b(PREVIEW_KEY[mode], { amount: round2(typed) })}</p>}
        {problem && <p className="form-error" role="alert">{problem}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{busy ? t('common.saving') : t('common.save')}</button>
        </div>
      </form>
    </Dialog>
  );
}
