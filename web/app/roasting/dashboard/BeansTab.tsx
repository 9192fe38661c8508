// The green-beans tab: totals, the coffee and blend tables with their dialogs, and this visit's stock records.
import { useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useT } from '../../../frame/i18n';
import { useToast } from '../../../frame/toasts';
import { useWeightUnit } from '../../../frame/weight-unit';
import { BlendDialog, CoffeeDialog } from './CoffeeDialogs';
import type { StockMovement, StockTarget } from './StockDialog';
import { deleteOwned, type BlendRow, type CoffeeRow } from './coffee-records';

type Editing = { kind: 'coffee'; row: CoffeeRow | null } | { kind: 'blend'; row: BlendRow | null } | null;

export function BeansTab({ client, userId, coffees, blends, monthProductionKg, movements, onCoffees, onBlends, onAdjust }: {
  client: SupabaseClient;
  userId: string;
  coffees: readonly CoffeeRow[];
  blends: readonly BlendRow[];
  monthProductionKg: number;
  movements: readonly StockMovement[];
  onCoffees: (change: (rows: CoffeeRow[]) => CoffeeRow[]) => void;
  onBlends: (change: (rows: BlendRow[]) => BlendRow[]) => void;
  onAdjust: (target: StockTarget) => void;
}) {
  const t = useT();
  const b = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.beans.${key}`, values);
  const { fmtKg } = useWeightUnit();
  const { showSuccess, showError, showWarning } = useToast();
  const [editing, setEditing] = useState<Editing>(null);
  const sum = (values: number[]) => values.reduce((a, v) => a + v, 0);

  const upsert = <T extends { id: string }>(row: T) => (rows: T[]) =>
    rows.some((r) => r.id === row.id) ? rows.map((r) => (r.id === row.id ? row : r)) : [row, ...rows];
  const saved = (warning?: string) => {
    setEditing(null);
    if (warning) showWarning(warning);
    else showSuccess(b('saved'));
  };
  const remove = async (table: 'coffees' | 'blends', id: string) => {
    if (!window.confirm(table === 'coffees' ? b('confirmDeleteCoffee') : b('confirmDeleteBlend'))) return;
    const error = await deleteOwned(client, userId, table, id);
    if (error) return showError(error);
    if (table === 'coffees') onCoffees((rows) => rows.filter((r) => r.id !== id));
    else onBlends((rows) => rows.filter((r) => r.id !== id));
    showSuccess(b('deleted'));
  };

  const totals: [string, string][] = [
    ['greenTotal', fmtKg(sum(coffees.map((c) => c.green_stock)))],
    ['roastedTotal', fmtKg(sum(coffees.map((c) => c.roasted_stock)))],
    ['blendTotal', fmtKg(sum(blends.map((x) => x.stock)))],
    ['monthProduction', fmtKg(monthProductionKg)],
  ];
  return (
    <section className="dash-beans" data-testid="dash-beans">
      <div className="dash-stats">
        {totals.map(([key, value]) => (
          <div key={key} className="dash-stat" data-testid={`dash-beans-${key}`}>
            <span className="muted">{b(key)}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>

      <div className="dash-toolbar">
        <h3>{b('singleOrigins')}</h3>
        <button type="button" className="button" onClick={() => setEditing({ kind: 'coffee', row: null })} data-testid="dash-add-coffee">{b('addCoffee')}</button>
      </div>
      <div className="table-scroll">
        <table className="dash-table" data-testid="dash-coffee-table">
          <thead>
            <tr>
              {['name', 'country', 'variety', 'process', 'greenStock', 'roastedStock', 'manage'].map((key) => <th key={key}>{b(key)}</th>)}
            </tr>
          </thead>
          <tbody>
            {coffees.map((coffee) => (
              <tr key={coffee.id} data-testid="dash-coffee-row">
                <td>{coffee.name}</td>
                <td>{coffee.country ?? '-'}</td>
                <td>{coffee.variety ?? '-'}</td>
                <td>{coffee.process ?? '-'}</td>
                <td className="num">{fmtKg(coffee.green_stock)}</td>
                <td className="num">{fmtKg(coffee.roasted_stock)}</td>
                <td className="dash-manage">
                  <button type="button" className="button button--secondary" onClick={() => onAdjust({ type: 'coffee-green', id: coffee.id, name: coffee.name, currentKg: coffee.green_stock })}>{b('adjustGreen')}</button>
                  <button type="button" className="button button--secondary" onClick={() => onAdjust({ type: 'coffee-roasted', id: coffee.id, name: coffee.name, currentKg: coffee.roasted_stock })}>{b('adjustRoasted')}</button>
                  <button type="button" className="button button--secondary" onClick={() => setEditing({ kind: 'coffee', row: coffee })}>{t('common.edit')}</button>
                  <button type="button" className="button button--danger-outline" onClick={() => void remove('coffees', coffee.id)}>{t('common.delete')}</button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        {coffees.length === 0 && <p className="muted">{b('noCoffees')}</p>}
      </div>

      <div className="dash-toolbar">
        <h3>{b('blends')}</h3>
        <button type="button" className="button" onClick={() => setEditing({ kind: 'blend', row: null })} data-testid="dash-add-blend">{b('addBlend')}</button>
      </div>
      <div className="table-scroll">
        <table className="dash-table" data-testid="dash-blend-table">
          <thead>
            <tr>
              {['name', 'method', 'composition', 'stock', 'manage'].map((key) => <th key={key}>{b(key)}</th>)}
            </tr>
          </thead>
          <tbody>
            {blends.map((blend) => (
              <tr key={blend.id}>
                <td>{blend.name}</td>
                <td>{b(blend.blend_type)}</td>
                <td>{blend.components.map((c) => `${c.coffeeName} ${c.ratio}%`).join(', ')}</td>
                <td className="num">{fmtKg(blend.stock)}</td>
                <td className="dash-manage">
                  <button type="button" className="button button--secondary" onClick={() => onAdjust({ type: 'blend', id: blend.id, name: blend.name, currentKg: blend.stock })}>{b('adjust')}</button>
                  <button type="button" className="button button--secondary" onClick={() => setEditing({ kind: 'blend', row: blend })}>{t('common.edit')}</button>
                  <button type="button" className="button button--danger-outline" onClick={() => void remove('blends', blend.id)}>{t('common.delete')}</button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        {blends.length === 0 && <p className="muted">{b('noBlends')}</p>}
      </div>

      {movements.length > 0 && (
        <section className="card" data-testid="dash-movements">
          <h3>{b('movements')}</h3>
          <ul>
            {movements.map((move, index) => (
              <li key={index}>{b('movementLine', { name: move.name, mode: b(move.mode), amount: fmtKg(move.amountKg), stock: fmtKg(move.newKg) })}</li>
            ))}
          </ul>
        </section>
      )}

      {editing?.kind === 'coffee' && (
        <CoffeeDialog client={client} userId={userId} coffee={editing.row} onClose={() => setEditing(null)} onSaved={(row, warning) => { onCoffees(upsert(row)); saved(warning); }} />
      )}
      {editing?.kind === 'blend' && (
        <BlendDialog client={client} userId={userId} blend={editing.row} coffees={coffees} onClose={() => setEditing(null)} onSaved={(row) => { onBlends(upsert(row)); saved(); }} />
      )}
    </section>
  );
}
