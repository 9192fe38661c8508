// The plan editor's batch list without the screen: what a coffee, a lot or a product adds, which sources a search
// finds, which coffees the planned grams would overdraw, and the items a confirmed list stores.
import type { PlanItemDraft, PlanSourceType } from './roasting-plans';

export const SOURCE_COLORS: Readonly<Record<PlanSourceType, string>> = {
  coffee: '#EF5B54',
  lot: '#10b981',
  product: '#6366f1',
};

export interface PlanCoffee {
  id: string;
  name: string;
  green_stock: number;
}

export interface PlanLot {
  id: string;
  bean_id: string | null;
  bean_name: string;
  origin: string | null;
  lot_number: string | null;
  current_quantity_kg: number;
}

export interface BlendComponent {
  bean_id?: string | null;
  bean_name?: string | null;
  percentage?: number | null;
}

export interface PlanProduct {
  id: string;
  name: string;
  product_code: string | null;
  bean_id: string | null;
  bean_name: string | null;
  bean_blend: BlendComponent[] | null;
  roast_level: string | null;
}

// A batch in the editor: the item to store, a key that survives reordering, and the grams field's text.
export interface DraftRow {
  key: string;
  item: PlanItemDraft;
  grams: string;
}

const source = (type: PlanSourceType, ids: Partial<PlanItemDraft>, bean: string, label: string): PlanItemDraft => ({
  source_type: type,
  coffee_id: null,
  green_bean_lot_id: null,
  product_id: null,
  ...ids,
  bean_name: bean,
  label,
  planned_input_g: null,
});

export function itemsFromCoffee(coffee: PlanCoffee): PlanItemDraft[] {
  return [source('coffee', { coffee_id: coffee.id }, coffee.name, coffee.name)];
}

export function itemsFromLot(lot: PlanLot): PlanItemDraft[] {
  const label = lot.lot_number ? `${lot.bean_name} · ${lot.lot_number}` : lot.bean_name;
  return [source('lot', { green_bean_lot_id: lot.id }, lot.bean_name, label)];
}

const coffeeNamed = (coffees: readonly PlanCoffee[], name: string) =>
  coffees.find((coffee) => coffee.name.trim() === name)?.id ?? null;

// A blend becomes one batch per component that names a bean, each linked to the coffee of that name.
export function itemsFromProduct(product: PlanProduct, coffees: readonly PlanCoffee[]): PlanItemDraft[] {
  const components = product.bean_blend ?? [];
  if (components.length) {
    return components
      .map((component) => (component.bean_name ?? '').trim())
      .filter((bean) => bean !== '')
      .map((bean) =>
        source('product', { product_id: product.id, coffee_id: coffeeNamed(coffees, bean) }, bean, `${product.name} · ${bean}`),
      );
  }
  const bean = product.bean_name?.trim() || product.name;
  return [source('product', { product_id: product.id, coffee_id: coffeeNamed(coffees, bean) }, bean, product.name)];
}

const matches = (query: string, ...texts: (string | null | undefined)[]) => {
  const q = query.trim().toLowerCase();
  return !q || texts.some((text) => (text ?? '').toLowerCase().includes(q));
};

export const searchCoffees = (coffees: readonly PlanCoffee[], query: string) =>
  coffees.filter((c) => matches(query, c.name));
export const searchLots = (lots: readonly PlanLot[], query: string) =>
  lots.filter((l) => matches(query, l.bean_name, l.origin));
export const searchProducts = (products: readonly PlanProduct[], query: string) =>
  products.filter((p) => matches(query, p.name, p.bean_name, p.product_code));

// Grams typed in a row count when they are a positive number.
export function plannedGrams(text: string): number | null {
  const value = Number(text.trim());
  return text.trim() !== '' && Number.isFinite(value) && value > 0 ? value : null;
}

export interface StockShortfall {
  coffee: PlanCoffee;
  plannedKg: number;
}

// The coffees whose planned grams, summed over the list, exceed the green stock they hold.
export function stockShortfalls(rows: readonly DraftRow[], coffees: readonly PlanCoffee[]): StockShortfall[] {
  const grams = new Map<string, number>();
  for (const row of rows) {
    const weight = plannedGrams(row.grams);
    if (row.item.coffee_id && weight) grams.set(row.item.coffee_id, (grams.get(row.item.coffee_id) ?? 0) + weight);
  }
  return coffees
    .filter((coffee) => (grams.get(coffee.id) ?? 0) / 1000 > coffee.green_stock)
    .map((coffee) => ({ coffee, plannedKg: (grams.get(coffee.id) ?? 0) / 1000 }));
}

export function confirmedItems(rows: readonly DraftRow[]): PlanItemDraft[] {
  return rows.map((row) => ({ ...row.item, planned_input_g: plannedGrams(row.grams) }));
}

export function moveRow<T>(rows: readonly T[], from: number, to: number): T[] {
  const next = [...rows];
  const [moved] = next.splice(from, 1);
  if (moved === undefined) return next;
  next.splice(Math.max(0, Math.min(to, next.length)), 0, moved);
  return next;
}

// "plan.title" · today's date in the locale's short form.
export function planName(title: string, today: Date, locale: 'ko' | 'en'): string {
  const date = new Intl.DateTimeFormat(locale === 'en' ? 'en-US' : 'ko-KR', { dateStyle: 'short' }).format(today);
  return `${title} · ${date}`;
}
