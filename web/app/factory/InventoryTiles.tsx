// "STOCK STATUS · 재고 현황": six figures computed from what the screen loaded.
import { useT } from '../../frame/i18n';
import { useWeightUnit } from '../../frame/weight-unit';
import { tenThousands, type LedgerTiles } from '../../inventory/ledger-summary';

export function InventoryTiles({ tiles }: { tiles: LedgerTiles }) {
  const t = useT();
  const { fmtKg } = useWeightUnit();
  const tile = (key: string, value: string, warn = false) => (
    <div className={warn ? 'tile tile--warn' : 'tile'} data-tile={key}>
      <span className="tile__label">{t(`factory.inventory.tiles.${key}`)}</span>
      <strong className="tile__value">{value}</strong>
    </div>
  );
  return (
    <section aria-labelledby="stock-status">
      <h2 id="stock-status" className="section-label">{t('factory.inventory.stockStatus')}</h2>
      <div className="tiles">
        {tile('activeLots', t('factory.inventory.units.lotCount', { count: tiles.activeLots }))}
        {tile('totalStock', fmtKg(tiles.totalStockKg, { decimals: 1 }))}
        {tile('stockValue', `₩${tenThousands(tiles.stockValueWon).toLocaleString()}${t('factory.inventory.units.tenThousand')}`)}
        {tile('lowStock', String(tiles.lowStockLots), tiles.lowStockLots > 0)}
        {tile('periodIn', fmtKg(tiles.periodInKg, { decimals: 1 }))}
        {tile('periodOut', fmtKg(tiles.periodOutKg, { decimals: 1 }))}
      </div>
    </section>
  );
}
