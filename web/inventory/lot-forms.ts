// Checks of the ledger's forms. The texts are fixed Korean on both editions, as the ledger has always shown them.
import { readLeadingNumber, round2 } from './quantities';

export const MAX_LOT_QUANTITY_KG = 1_000_000;
export const MAX_UNIT_PRICE = 100_000_000;
export const MAX_MOISTURE = 99.99;

interface NumberRule {
  label: string;
  required: boolean;
  // 'positive': greater than 0; 'nonNegative': 0 or more.
  lower: 'positive' | 'nonNegative';
  max: number;
  overMaxMessage?: string;
}

export type NumberCheck = { ok: true; value: number | null } | { ok: false; message: string };

export function checkNumber(text: string, rule: NumberRule): NumberCheck {
  const trimmed = text.trim();
  if (!trimmed) return rule.required ? { ok: false, message: `${rule.label}을(를) 입력해주세요.` } : { ok: true, value: null };
  const value = readLeadingNumber(trimmed);
  if (value === null) return { ok: false, message: `${rule.label}은(는) 유효한 숫자여야 합니다.` };
  if (rule.lower === 'positive' && value <= 0) return { ok: false, message: `${rule.label}은(는) 0보다 커야 합니다.` };
  if (rule.lower === 'nonNegative' && value < 0) return { ok: false, message: `${rule.label}은(는) 0 이상이어야 합니다.` };
  if (value > rule.max) {
    return { ok: false, message: rule.overMaxMessage ?? `${rule.label}이(가) 너무 큽니다. (최대 ${rule.max.toLocaleString('ko-KR')})` };
  }
  return { ok: true, value };
}

// `topic` and `object` are the field's name with its particles ("원산지는", "원두명을"): Korean picks them by sound.
function checkLength(text: string, names: { topic: string; object?: string }, min: number, max: number): string | null {
  if (!text) return names.object ? `${names.object} 입력해주세요.` : null;
  if ([...text].length < min) return `${names.topic} ${min}자 이상이어야 합니다.`;
  if ([...text].length > max) return `${names.topic} ${max}자 이하여야 합니다.`;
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

export interface InboundCheck {
  messages: string[];
  // Messages shown beneath the three number fields.
  fieldMessages: Partial<Record<'quantity' | 'unitPrice' | 'moisture', string>>;
  quantityKg: number | null;
  unitPrice: number | null;
  moisture: number | null;
}

// Expects a trimmed form; reports every problem at once.
export function checkInboundForm(form: InboundForm): InboundCheck {
  const messages: string[] = [];
  const fieldMessages: InboundCheck['fieldMessages'] = {};
  for (const message of [
    checkLength(form.beanName, { topic: '원두명은', object: '원두명을' }, 2, 100),
    checkLength(form.origin, { topic: '원산지는' }, 2, 50),
    checkLength(form.variety, { topic: '품종은' }, 2, 50),
  ]) {
    if (message) messages.push(message);
  }
  const numbers = {
    quantity: checkNumber(form.quantity, { label: '입고량', required: true, lower: 'positive', max: MAX_LOT_QUANTITY_KG }),
    unitPrice: checkNumber(form.unitPrice, { label: '단가', required: false, lower: 'nonNegative', max: MAX_UNIT_PRICE }),
    moisture: checkNumber(form.moisture, {
      label: '수분함량',
      required: false,
      lower: 'nonNegative',
      max: MAX_MOISTURE,
      overMaxMessage: '수분함량은 99.99 이하여야 합니다.',
    }),
  };
  for (const [field, check] of Object.entries(numbers) as [keyof typeof numbers, NumberCheck][]) {
    if (!check.ok) {
      messages.push(check.message);
      fieldMessages[field] = check.message;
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
export function checkMoveFigure(text: string, type: LotMoveType, currentKg: number): NumberCheck {
  const check = checkNumber(text, {
    label: '수량',
    required: true,
    lower: type === 'adjustment' ? 'nonNegative' : 'positive',
    max: MAX_LOT_QUANTITY_KG,
  });
  if (check.ok && type === 'out' && (check.value ?? 0) > currentKg) {
    return { ok: false, message: `재고가 부족합니다. (현재 재고: ${currentKg}kg)` };
  }
  return check.ok ? { ok: true, value: round2(check.value ?? 0) } : check;
}
