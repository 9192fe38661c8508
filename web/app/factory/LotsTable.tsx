// The lots tab: one row per lot, amber stock below the threshold, "출고" only on active lots.
import { useT } from '../../frame/i18n';
import { useWeightUnit } from '../../frame/weight-unit';
import { formatWon } from '../../inventory/quantities';
import type { GreenBeanLot } from '../../inventory/lot-records';

interface Props {
  lots: GreenBeanLot[];
  thresholdKg: number;
  selected: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onWithdraw: (lot: GreenBeanLot) => void;
  onEdit: (lot: GreenBeanLot) => void;
}

export function LotsTable({ lots, thresholdKg, selected, onToggle, onWithdraw, onEdit }: Props) {
  const t = useT();
  const { fmtKg } = useWeightUnit();
  const column = (key: string) => t(`factory.inventory.columns.${key}`);
  if (!lots.length) return <p className="muted">{t('factory.inventory.empty.lots')}</p>;
  return (
    <div className="table-scroll">
      <table className="data-table">
        <thead>
          <tr>
            <th><span className="visually-hidden">{column('select')}</span></th>
            {['lotNumber', 'beanName', 'origin', 'supplier', 'initialQuantity', 'currentStock', 'unitPrice', 'arrivalDate', 'status', 'actions'].map((key) => (
              <th key={key} className={key === 'actions' ? 'actions-cell' : undefined}>{column(key)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {lots.map((lot) => {
            const low = lot.status === 'active' && Number(lot.current_quantity_kg) < thresholdKg;
            return (
              <tr key={lot.id} data-lot={lot.lot_number}>
                <td>
                  <input type="checkbox" aria-label={`${column('select')} ${lot.lot_number}`} checked={selected.has(lot.id)} onChange={() => onToggle(lot.id)} />
                </td>
                <td>{lot.lot_number}</td>
                <td className="wrap">{lot.bean_name}</td>
                <td>{lot.origin || '-'}</td>
                <td>{lot.supplier || '-'}</td>
                <td className="num">{fmtKg(lot.initial_quantity_kg)}</td>
                <td className={low ? 'num text-warn' : 'num'} data-cell="stock">{fmtKg(lot.current_quantity_kg)}</td>
                <td className="num">{lot.unit_price === null ? '-' : formatWon(Number(lot.unit_price))}</td>
                <td>{lot.arrival_date || '-'}</td>
                <td><span className={`badge badge--${lot.status}`}>{t(`factory.inventory.status.${lot.status}`)}</span></td>
                <td className="actions-cell">
                  <div className="row-actions">
                    <button type="button" className="button button--small" disabled={lot.status !== 'active'} onClick={() => onWithdraw(lot)}>
                      {t('factory.inventory.actions.withdraw')}
                    </button>
                    <button type="button" className="button button--small button--secondary" onClick={() => onEdit(lot)}>
                      {t('factory.inventory.actions.edit')}
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
