// The roasting plan editor. Create mode (from the dashboard) lines up today's batches and starts the plan, then opens
// the live screen; edit mode (from the live screen) shows what is done and in progress and replaces the batches
// still to roast, keeping the current one.
import { type DragEvent, useEffect, useMemo, useRef, useState } from 'react';

import { createClient } from '../../../frame/cloud';
import { Dialog } from '../../../frame/Dialog';
import { useLocale, useLocaleNavigate, useT } from '../../../frame/i18n';
import { useToast } from '../../../frame/toasts';
import { useInFlight } from '../../../frame/use-in-flight';
import {
  confirmedItems,
  type DraftRow,
  itemsFromCoffee,
  itemsFromLot,
  itemsFromProduct,
  moveRow,
  planName,
  searchCoffees,
  searchLots,
  searchProducts,
  SOURCE_COLORS,
  stockShortfalls,
} from '../../../roasting/plans/plan-draft';
import { loadPlanSources, type PlanSources } from '../../../roasting/plans/plan-sources';
import { createPlan, type PlanItemDraft, replacePendingItems, type RoastingPlan } from '../../../roasting/plans/roasting-plans';
import './plan-editor.css';

type Tab = 'coffee' | 'lot' | 'product';
const TABS: readonly [Tab, string][] = [['coffee', 'srcCoffee'], ['lot', 'srcLot'], ['product', 'srcProduct']];

export type PlanEditorProps =
  | { mode: 'create'; userId: string; today?: () => Date; onClose: () => void }
  | { mode: 'edit'; userId: string; plan: RoastingPlan; currentItemId: string | null; onClose: () => void; onSaved: () => void };

const NO_SOURCES: PlanSources = { coffees: [], lots: [], products: [] };

export function PlanEditorDialog(props: PlanEditorProps) {
  const t = useT();
  const locale = useLocale();
  const navigate = useLocaleNavigate();
  const { showSuccess, showError, showWarning } = useToast();
  const [busy, runOnce] = useInFlight();
  const [sources, setSources] = useState<PlanSources>(NO_SOURCES);
  const [tab, setTab] = useState<Tab>('coffee');
  const [query, setQuery] = useState('');
  const nextKey = useRef(0);
  const keyed = (item: PlanItemDraft, grams = ''): DraftRow => ({ key: `row-${nextKey.current++}`, item, grams });

  const ordered = props.mode === 'edit' ? [...props.plan.items].sort((a, b) => a.position - b.position) : [];
  const currentId = props.mode === 'edit' ? props.currentItemId : null;
  const progress = ordered.filter((item) => item.status === 'done' || item.id === currentId);
  const [rows, setRows] = useState<DraftRow[]>(() =>
    ordered
      .filter((item) => item.status === 'pending' && item.id !== currentId)
      .map((item) => keyed(item, item.planned_input_g === null ? '' : String(item.planned_input_g))),
  );
  const [dragged, setDragged] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    void loadPlanSources(createClient(), props.userId).then((found) => live && setSources(found));
    return () => {
      live = false;
    };
  }, [props.userId]);

  const add = (items: PlanItemDraft[]) => setRows((list) => [...list, ...items.map((item) => keyed(item))]);
  const shortfalls = useMemo(() => stockShortfalls(rows, sources.coffees), [rows, sources.coffees]);
  const sourceName = (item: PlanItemDraft) =>
    (item.source_type === 'coffee' && sources.coffees.find((c) => c.id === item.coffee_id)?.name) ||
    (item.source_type === 'lot' && sources.lots.find((l) => l.id === item.green_bean_lot_id)?.lot_number) ||
    (item.source_type === 'product' && sources.products.find((p) => p.id === item.product_id)?.name) ||
    item.bean_name;

  const drop = (to: number) => (event: DragEvent) => {
    event.preventDefault();
    if (dragged !== null) setRows((list) => moveRow(list, dragged, to));
    setDragged(null);
  };

  const confirm = () =>
    runOnce(async () => {
      const items = confirmedItems(rows);
      const ctx = { client: createClient() };
      if (props.mode === 'create') {
        if (!items.length) {
          showWarning(t('roasting.plan.needItem'));
          return;
        }
        const name = planName(t('roasting.plan.title'), (props.today ?? (() => new Date()))(), locale);
        const plan = await createPlan(ctx, props.userId, name, items);
        if (!plan) {
          showError(t('roasting.plan.createFail'));
          return;
        }
        showSuccess(t('roasting.plan.started', { count: plan.items.length }));
        navigate('/roasting/new-log');
        return;
      }
      if (!(await replacePendingItems(ctx, props.plan.id, props.userId, items, currentId))) {
        showError(t('roasting.plan.saveFail'));
        return;
      }
      showSuccess(t('roasting.plan.updated'));
      props.onSaved();
      props.onClose();
    });

  const entries = {
    coffee: searchCoffees(sources.coffees, query).map((c) => ({
      id: c.id, name: c.name, sub: t('roasting.plan.stock', { kg: c.green_stock }), items: () => itemsFromCoffee(c),
    })),
    lot: searchLots(sources.lots, query).map((l) => ({
      id: l.id, name: l.bean_name, sub: [l.lot_number, `${l.current_quantity_kg}kg`].filter(Boolean).join(' · '), items: () => itemsFromLot(l),
    })),
    product: searchProducts(sources.products, query).map((p) => ({
      id: p.id, name: p.name,
      sub: [p.product_code, p.bean_blend?.length ? t('roasting.plan.blendCount', { count: p.bean_blend.length }) : p.bean_name]
        .filter(Boolean).join(' · '),
      items: () => itemsFromProduct(p, sources.coffees),
    })),
  }[tab];
  const emptyKey = { coffee: 'emptyCoffee', lot: 'emptyLot', product: 'emptyProduct' }[tab];
  const create = props.mode === 'create';
  const confirmLabel = busy
    ? t('roasting.plan.saving')
    : create
      ? rows.length ? t('roasting.plan.startN', { count: rows.length }) : t('roasting.plan.start')
      : t('roasting.plan.save');

  return (
    <Dialog wide title={t('roasting.plan.title')} onCancel={props.onClose}>
      <p className="muted plan-subtitle">{t(create ? 'roasting.plan.subtitleCreate' : 'roasting.plan.subtitleEdit')}</p>
      <button type="button" className="icon-button plan-close" aria-label={t('roasting.plan.close')} onClick={props.onClose}>✕</button>
      <div className="plan-editor">
        <section className="plan-sources" aria-label={t('roasting.plan.search')}>
          <div className="plan-tabs" role="tablist">
            {TABS.map(([value, key]) => (
              <button key={value} type="button" role="tab" aria-selected={tab === value} data-tab={value}
                className={tab === value ? 'plan-tab plan-tab--active' : 'plan-tab'} onClick={() => setTab(value)}>
                <span className="plan-dot" style={{ background: SOURCE_COLORS[value] }} />
                {t(`roasting.plan.${key}`)}
              </button>
            ))}
          </div>
          <input type="search" name="planSearch" className="plan-search" placeholder={t('roasting.plan.search')}
            value={query} onChange={(event) => setQuery(event.target.value)} />
          {entries.length === 0 ? (
            <p className="muted plan-empty">{t(`roasting.plan.${emptyKey}`)}</p>
          ) : (
            <ul className="plan-source-list">
              {entries.map((entry) => (
                <li key={entry.id}>
                  <button type="button" className="plan-source" data-source={entry.name} onClick={() => add(entry.items())}>
                    <span className="plan-source__name">{entry.name}</span>
                    <span className="plan-source__sub muted">{entry.sub}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>
        <section className="plan-batches">
          {!create && progress.length > 0 && (
            <div className="plan-progress">
              <h3>{t('roasting.plan.progress')}</h3>
              <ol className="plan-rows">
                {progress.map((item, i) => (
                  <li key={item.id} className="plan-row plan-row--fixed" data-progress={item.bean_name}>
                    <span className="plan-row__number">{i + 1}</span>
                    <span className="plan-dot" style={{ background: SOURCE_COLORS[item.source_type] }} />
                    <span className="plan-row__label">{item.label || item.bean_name}</span>
                    <span className={item.status === 'done' ? 'plan-badge' : 'plan-badge plan-badge--live'}>
                      {t(item.status === 'done' ? 'roasting.plan.done' : 'roasting.plan.inProgress')}
                    </span>
                  </li>
                ))}
              </ol>
            </div>
          )}
          <h3>
            {t(create ? 'roasting.plan.roastOrder' : 'roasting.plan.nextBatches')} <span className="muted">({rows.length})</span>
          </h3>
          <p className="muted plan-hint">{t('roasting.plan.dragHint')}</p>
          {rows.length === 0 ? (
            <p className="muted plan-empty">{t('roasting.plan.emptyDraft')}</p>
          ) : (
            <ol className="plan-rows" data-batches>
              {rows.map((row, i) => (
                <li key={row.key} className={dragged === i ? 'plan-row plan-row--dragged' : 'plan-row'} data-batch={row.item.label}
                  draggable onDragStart={() => setDragged(i)} onDragOver={(event) => event.preventDefault()} onDrop={drop(i)}
                  onDragEnd={() => setDragged(null)}>
                  <span className="plan-row__number">{progress.length + i + 1}</span>
                  <span className="plan-dot" style={{ background: SOURCE_COLORS[row.item.source_type] }} />
                  <span className="plan-row__label">
                    {row.item.label}
                    <span className="muted plan-row__source">{sourceName(row.item)}</span>
                  </span>
                  <input name="grams" className="plan-row__grams" inputMode="decimal" placeholder={t('roasting.plan.grams')}
                    aria-label={t('roasting.plan.grams')} value={row.grams}
                    onChange={(event) => setRows((list) => list.map((r) => (r.key === row.key ? { ...r, grams: event.target.value } : r)))} />
                  <button type="button" className="icon-button" name="removeBatch" aria-label={t('roasting.plan.remove')}
                    onClick={() => setRows((list) => list.filter((r) => r.key !== row.key))}>✕</button>
                </li>
              ))}
            </ol>
          )}
          {shortfalls.length > 0 && (
            <p className="notice plan-warning" role="status">
              {'⚠️ '}{t('roasting.plan.stockWarn')}{': '}{shortfalls.map((s) => s.coffee.name).join(', ')}
            </p>
          )}
          <div className="button-row">
            <button type="button" className="button button--secondary" onClick={props.onClose}>{t('roasting.plan.cancel')}</button>
            <button type="button" className="button" name="confirmPlan" disabled={busy || (create && rows.length === 0)} onClick={() => void confirm()}>
              {confirmLabel}
            </button>
          </div>
        </section>
      </div>
    </Dialog>
  );
}
