// The green-bean ledger (/factory/inventory): stock tiles, the lots and the period's ledger rows, and the dialogs
// that receive, withdraw, correct and edit lots, with the roast-log synchronisation.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { BYTE_ORDER_MARK, convertToCSV } from '../../backup/csv';
import type { ExportColumn } from '../../export/columns';
import { ExportMenu } from '../../export/ExportMenu';
import { useSelection } from '../../export/use-selection';
import { createClient } from '../../frame/cloud';
import { useT } from '../../frame/i18n';
import { useSignedIn } from '../../frame/SignedInFrame';
import { getUserSettingsWithDefaults } from '../../frame/user-settings';
import { defaultPeriod, ledgerTiles, pageCount, pageOf } from '../../inventory/ledger-summary';
import { loadCoffeeChoices, loadLedger, loadLots, type CoffeeChoice, type GreenBeanLot, type LedgerRow } from '../../inventory/lot-records';
import { formatWon, localDate } from '../../inventory/quantities';
import { syncRoastingLogs, syncSummary } from '../../inventory/roast-log-sync';
import { InboundDialog } from './InboundDialog';
import { InventoryTiles } from './InventoryTiles';
import { LedgerTable } from './LedgerTable';
import { LotEditDialog } from './LotEditDialog';
import { LotMoveDialog, type MovePreset } from './LotMoveDialog';
import { LotsTable } from './LotsTable';
import { Pager } from './Pager';
import './inventory.css';

type Tab = 'lots' | 'transactions';
type Translate = (key: string, values?: Record<string, string | number>) => string;

function lotExportColumns(t: Translate): ExportColumn<GreenBeanLot>[] {
  const label = (key: string) => t(`factory.inventory.columns.${key}`);
  const orDash = (value: string | null) => value || '-';
  return [
    { key: 'lot_number', label: label('lotNumber') },
    { key: 'bean_name', label: label('beanName') },
    { key: 'origin', label: label('origin'), value: (lot) => orDash(lot.origin) },
    { key: 'supplier', label: label('supplier'), value: (lot) => orDash(lot.supplier) },
    { key: 'initial_quantity_kg', label: label('initialQuantity'), weight: 'kg', align: 'right' },
    { key: 'current_quantity_kg', label: label('currentStock'), weight: 'kg', align: 'right' },
    { key: 'unit_price', label: label('unitPrice'), value: (lot) => (lot.unit_price === null ? '-' : formatWon(Number(lot.unit_price))), align: 'right' },
    { key: 'arrival_date', label: label('arrivalDate'), value: (lot) => orDash(lot.arrival_date) },
    { key: 'status', label: label('status'), value: (lot) => t(`factory.inventory.status.${lot.status}`) },
  ];
}
type OpenDialog = { kind: 'inbound' } | { kind: 'move'; lot: GreenBeanLot; preset?: MovePreset } | { kind: 'edit'; lot: GreenBeanLot } | null;

export function InventoryPage() {
  const t = useT();
  const { user } = useSignedIn();
  const [tab, setTab] = useState<Tab>('lots');
  const [period, setPeriod] = useState(() => defaultPeriod());
  const [lots, setLots] = useState<GreenBeanLot[]>([]);
  const [rows, setRows] = useState<LedgerRow[]>([]);
  const [coffees, setCoffees] = useState<CoffeeChoice[]>([]);
  const [thresholdKg, setThresholdKg] = useState(5);
  const [loadFailed, setLoadFailed] = useState(false);
  const [page, setPage] = useState({ lots: 1, transactions: 1 });
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [syncing, setSyncing] = useState(false);
  // What the last synchronisation did, kept on the page until the next one.
  const [syncReport, setSyncReport] = useState<{ text: string; error: boolean } | null>(null);

  const load = useCallback(
    async (range = period) => {
      const client = createClient();
      const [settings, lotRead, ledgerRead, choices] = await Promise.all([
        getUserSettingsWithDefaults(client, user.id),
        loadLots(client, user.id),
        loadLedger(client, user.id, range),
        loadCoffeeChoices(client, user.id),
      ]);
      setThresholdKg(settings.lowStockThresholdKg);
      setLots(lotRead.rows);
      setRows(ledgerRead.rows);
      setCoffees(choices);
      setLoadFailed(Boolean(lotRead.error || ledgerRead.error));
    },
    [period, user.id],
  );

  useEffect(() => {
    void load();
    // Only on opening; later loads follow the buttons and dialogs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const [selection, snapshot] = useSelection(lots, (lot) => lot.id, (lot) => lot.arrival_date ?? lot.created_at);
  const tiles = useMemo(() => ledgerTiles(lots, rows, thresholdKg), [lots, rows, thresholdKg]);
  const switchTab = (next: Tab) => {
    setTab(next);
    setPage({ lots: 1, transactions: 1 });
  };
  const closeAndReload = () => {
    setDialog(null);
    void load();
  };
  const exportLedgerCsv = async () => {
    if (!rows.length) {
      window.alert(t('factory.inventory.alerts.noDataToExport'));
      return;
    }
    const desktop = await import('../../frame/desktop');
    const path = await desktop.saveFile(BYTE_ORDER_MARK + convertToCSV(rows as unknown as Record<string, unknown>[]), `crema-log-inventory-transactions-${localDate()}.csv`);
    desktop.notifySaved(path);
  };

  const sync = async () => {
    if (syncing) return;
    setSyncing(true);
    try {
      setSyncReport(null);
      const result = await syncRoastingLogs(createClient(), user.id);
      if (result.kind === 'loadError') setSyncReport({ text: t('factory.inventory.alerts.syncLoadError'), error: true });
      else if (result.kind === 'nothing') setSyncReport({ text: t('factory.inventory.alerts.syncNothing'), error: false });
      else {
        setSyncReport({ text: syncSummary(result, t), error: result.failed.length > 0 });
        await load();
      }
    } finally {
      setSyncing(false);
    }
  };

  const shown = tab === 'lots' ? lots : rows;
  const pages = pageCount(shown.length);
  const current = Math.min(page[tab], pages);

  return (
    <main className="page inventory">
      <header className="page-header">
        <div>
          <h1>{t('factory.inventory.title')}</h1>
          <p className="muted">{t('factory.inventory.subtitle')}</p>
        </div>
        <div className="button-row">
          <button type="button" className="button button--secondary" disabled={syncing} onClick={() => void sync()}>
            {syncing ? t('factory.inventory.actions.syncing') : t('factory.inventory.actions.sync')}
          </button>
          <button type="button" className="button" onClick={() => setDialog({ kind: 'inbound' })}>
            {t('factory.inventory.actions.newInbound')}
          </button>
        </div>
      </header>
      {loadFailed && <p className="banner banner--error" role="alert">{t('factory.inventory.loadError')}</p>}
      {syncReport && (
        <p className={syncReport.error ? 'banner banner--error sync-report' : 'banner sync-report'} role="status" data-sync-report>
          {syncReport.text}
        </p>
      )}
      <InventoryTiles tiles={tiles} />
      <div className="tabs" role="tablist">
        {(['lots', 'transactions'] as const).map((name) => (
          <button key={name} type="button" role="tab" aria-selected={tab === name} className={tab === name ? 'tab tab--active' : 'tab'} onClick={() => switchTab(name)}>
            {t(`factory.inventory.tabs.${name}`)}
          </button>
        ))}
      </div>
      {tab === 'lots' && (
        <ExportMenu
          selection={selection}
          snapshot={snapshot}
          rows={lots}
          columns={lotExportColumns(t)}
          fileName={t('factory.inventory.export.fileName')}
          title={t('factory.inventory.export.title')}
        />
      )}
      {tab === 'transactions' && (
        <form className="inline-form period" onSubmit={(event) => { event.preventDefault(); void load(period); }}>
          <label>{t('factory.inventory.period.start')} <input type="date" name="start" value={period.start} onChange={(e) => setPeriod({ ...period, start: e.target.value })} /></label>
          <label>{t('factory.inventory.period.end')} <input type="date" name="end" value={period.end} onChange={(e) => setPeriod({ ...period, end: e.target.value })} /></label>
          <button type="submit" className="button button--secondary">{t('factory.inventory.actions.search')}</button>
          <button type="button" className="button button--secondary" onClick={() => void exportLedgerCsv()}>{t('factory.inventory.actions.csv')}</button>
        </form>
      )}
      {tab === 'lots' ? (
        <LotsTable
          lots={pageOf(lots, current)}
          thresholdKg={thresholdKg}
          selected={snapshot.selectedIds}
          onToggle={(id) => selection.toggle(id)}
          onWithdraw={(lot) => setDialog({ kind: 'move', lot })}
          onEdit={(lot) => setDialog({ kind: 'edit', lot })}
        />
      ) : (
        <LedgerTable rows={pageOf(rows, current)} footer={{ count: rows.length, inKg: tiles.periodInKg, outKg: tiles.periodOutKg }} />
      )}
      <Pager page={current} pages={pages} onPage={(next) => setPage({ ...page, [tab]: next })} />
      {dialog?.kind === 'inbound' && (
        <InboundDialog
          userId={user.id}
          coffees={coffees}
          onClose={() => setDialog(null)}
          onSaved={closeAndReload}
          onRedirect={(lot, quantityKg, reason, notice) => setDialog({ kind: 'move', lot, preset: { type: 'in', quantity: String(quantityKg), reason, notice } })}
        />
      )}
      {dialog?.kind === 'move' && <LotMoveDialog lot={dialog.lot} preset={dialog.preset} onClose={() => setDialog(null)} onDone={closeAndReload} />}
      {dialog?.kind === 'edit' && <LotEditDialog lot={dialog.lot} onClose={() => setDialog(null)} onDone={closeAndReload} />}
    </main>
  );
}
