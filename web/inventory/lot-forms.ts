// Checks of the ledger's forms. Figures are read as people type them ("15,000", " 2.5 ") and anything else is
// refused, never guessed; messages come from the catalogue of the edition showing the form.
import { readTypedNumber } from '../frame/typed-number';
import { round2 } from './quantities';

export const MAX_LOT_QUANTITY_KG = 1_000_000;
export const MAX_UNIT_PRICE = 100_000_000;
export const MAX_MOISTURE = 99.99;

export type Translate = (key: string, values?: Record<string, string | number>) => string;

const V = 'factory.inventory.validation';

interface NumberRule {
  label: string;
  required: boolean;
  // 'positive': greater than 0; 'nonNegative': 0 or more.
  lower: 'positive' | 'nonNegative';
  max: number;
  overMaxMessage?: string;
}

export type NumberCheck = { ok: true; value: number | null } | { ok: false; message: string };

export function checkNumber(text: string, rule: NumberRule, t: Translate): NumberCheck {
  const read = readTypedNumber(text);
  const label = rule.label;
  if (read.kind === 'empty') return rule.required ? { ok: false, message: t(`${V}.required`, { label }) } : { ok: true, value: null };
  if (read.kind === 'invalid') return { ok: false, message: t(`${V}.notNumber`, { label }) };
  const value = read.value;
  if (rule.lower === 'positive' && value <= 0) return { ok: false, message: t(`${V}.positive`, { label }) };
  if (rule.lower === 'nonNegative' && value < 0) return { ok: false, message: t(`${V}.nonNegative`, { label }) };
  if (value > rule.max) {
    return { ok: false, message: rule.overMaxMessage ?? t(`${V}.tooLarge`, { label, max: rule.max.toLocaleString('en-US') }) };
  }
  return { ok: true, value };
}

function checkLength(text: string, field: 'beanName' | 'origin' | 'variety', min: number, max: number, t: Translate): string | null {
  if (!text) return field === 'beanName' ? t(`${V}.beanNameRequired`) : null;
  if ([...text].length < min) return t(`${V}.${field}Min`, { min });
  if ([...text].length > max) return t(`${V}.${field}Max`, { max });
  return null;
}

export interface InboundForm {
  lotNumber: string;
  coffeeId: string;
  beanName: string;
  origin: string;
  variety: string;
  processingMethod: string;
  supplier: string;
  purchaseDate: string;
  arrivalDate: string;
  quantity: string;
  unitPrice: string;
  moisture: string;
  storageLocation: string;
  notes: string;
}

export function trimInboundForm(form: InboundForm): InboundForm {
  return Object.fromEntries(Object.entries(form).map(([key, value]) => [key, value.trim()])) as unknown as InboundForm;
}

export type InboundField = 'quantity' | 'unitPrice' | 'moisture' | 'purchaseDate' | 'arrivalDate';

export interface InboundCheck {
  messages: string[];
  // Messages shown beneath their own fields.
  fieldMessages: Partial<Record<InboundField, string>>;
  quantityKg: number | null;
  unitPrice: number | null;
  moisture: number | null;
}

// Expects a trimmed form; reports every problem at once.
export function checkInboundForm(form: InboundForm, t: Translate): InboundCheck {
  const messages: string[] = [];
  const fieldMessages: InboundCheck['fieldMessages'] = {};
  for (const message of [
    checkLength(form.beanName, 'beanName', 2, 100, t),
    checkLength(form.origin, 'origin', 2, 50, t),
    checkLength(form.variety, 'variety', 2, 50, t),
  ]) {
    if (message) messages.push(message);
  }
  const label = (key: string) => t(`factory.inventory.addModal.${key}`);
  const numbers = {
    quantity: checkNumber(form.quantity, { label: label('quantity'), required: true, lower: 'positive', max: MAX_LOT_QUANTITY_KG }, t),
    unitPrice: checkNumber(form.unitPrice, { label: label('unitPrice'), required: false, lower: 'nonNegative', max: MAX_UNIT_PRICE }, t),
    moisture: checkNumber(
      form.moisture,
      { label: label('moisture'), required: false, lower: 'nonNegative', max: MAX_MOISTURE, overMaxMessage: t(`${V}.moistureMax`) },
      t,
    ),
  };
  for (const [field, check] of Object.entries(numbers) as [keyof typeof numbers, NumberCheck][]) {
    if (!check.ok) {
      messages.push(check.message);
      fieldMessages[field] = check.message;
    }
  }
  // A cleared date picker sends nothing; the lot needs both dates.
  for (const field of ['purchaseDate', 'arrivalDate'] as const) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(form[field])) {
      const message = t(`${V}.required`, { label: label(field) });
      messages.push(message);
      fieldMessages[field] = message;
    }
  }
  const value = (check: NumberCheck) => (check.ok && check.value !== null ? round2(check.value) : null);
  return {
    messages,
    fieldMessages,
    quantityKg: value(numbers.quantity),
    unitPrice: value(numbers.unitPrice),
    moisture: value(numbers.moisture),
  };
}

export type LotMoveType = 'out' | 'in' | 'adjustment';

// The figure of the transaction dialog: the quantity moved, or for a correction the stock after it.
export function checkMoveFigure(text: string, type: LotMoveType, currentKg: number, t: Translate): NumberCheck {
  const check = checkNumber(
    text,
    { label: t('factory.inventory.transactionModal.quantity'), required: true, lower: type === 'adjustment' ? 'nonNegative' : 'positive', max: MAX_LOT_QUANTITY_KG },
    t,
  );
  if (check.ok && type === 'out' && (check.value ?? 0) > currentKg) {
    return { ok: false, message: t(`${V}.insufficient`, { stock: currentKg }) };
  }
  return check.ok ? { ok: true, value: round2(check.value ?? 0) } : check;
}

export interface LotEditFigures {
  stockKg: number;
  unitPrice: number | null;
}

export type LotEditCheck = { ok: true; figures: LotEditFigures } | { ok: false; field: 'stock' | 'unitPrice'; message: string };

// The edit dialog's two figures: the stock after the edit, and a price rounded to a whole won.
export function checkLotEditFigures(stockText: string, priceText: string, t: Translate): LotEditCheck {
  const stock = readTypedNumber(stockText);
  if (stock.kind !== 'number' || stock.value < 0) return { ok: false, field: 'stock', message: t('factory.inventory.editModal.quantityInvalid') };
  const price = checkNumber(priceText, { label: t('factory.inventory.addModal.unitPrice'), required: false, lower: 'nonNegative', max: MAX_UNIT_PRICE }, t);
  if (!price.ok) return { ok: false, field: 'unitPrice', message: price.message };
  return { ok: true, figures: { stockKg: round2(stock.value), unitPrice: price.value === null ? null : Math.round(price.value) } };
}
