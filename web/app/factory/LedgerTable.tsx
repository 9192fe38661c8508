// The transactions tab: the period's ledger rows, receipts signed "+" and everything else "-".
import { useT } from '../../frame/i18n';
import { useWeightUnit } from '../../frame/weight-unit';
import type { LedgerRow } from '../../inventory/lot-records';

function typeKey(row: LedgerRow): string {
  if (row.transaction_type === 'out' && row.reference_type === 'roasting') return 'roasting';
  return row.transaction_type === 'in' || row.transaction_type === 'out' ? row.transaction_type : 'adjustment';
}

export function LedgerTable({ rows, footer }: { rows: LedgerRow[]; footer: { count: number; inKg: number; outKg: number } }) {
  const t = useT();
  const { fmtKg } = useWeightUnit();
  const column = (key: string) => t(`factory.inventory.columns.${key}`);
  if (!rows.length) return <p className="muted">{t('factory.inventory.empty.transactions')}</p>;
  return (
    <div className="table-scroll">
      <table className="data-table">
        <thead>
          <tr>
            {['date', 'type', 'lotNumber', 'beanName', 'quantity', 'balance', 'reason', 'notes'].map((key) => (
              <th key={key}>{column(key)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const kind = typeKey(row);
            const roasting = kind === 'roasting';
            return (
              <tr key={row.id} data-type={kind}>
                <td>{row.transaction_date}</td>
                <td><span className={`badge badge--${kind}`}>{t(`factory.inventory.types.${kind}`)}</span></td>
                <td>{row.lot_number}</td>
                <td className="wrap">{row.bean_name}</td>
                <td className="num">{`${row.transaction_type === 'in' ? '+' : '-'}${fmtKg(row.quantity_kg)}`}</td>
                <td className="num">{fmtKg(row.balance_kg)}</td>
                <td className="wrap">{roasting ? `🔥 ${row.reason || t('factory.inventory.roastingOut')}` : (row.reason ?? '')}</td>
                <td className="wrap">{row.notes ?? ''}</td>
              </tr>
            );
          })}
        </tbody>
        <tfoot>
          <tr>
            <td colSpan={8}>
              {t('factory.inventory.footer', { count: footer.count, in: fmtKg(footer.inKg), out: fmtKg(footer.outKg) })}
            </td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
