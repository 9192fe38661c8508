import { describe, expect, it } from 'vitest';
import { translate } from '../frame/messages';
import { checkInboundForm, checkLotEditFigures, checkMoveFigure, type InboundForm, type Translate } from './lot-forms';
import { generateLotNumber } from './lot-number';

const ko: Translate = (key, values) => translate('ko', key, values);
const en: Translate = (key, values) => translate('en', key, values);

const form = (patch: Partial<InboundForm> = {}): InboundForm => ({
  lotNumber: '',
  coffeeId: '',
  beanName: 'Kenya AA',
  origin: '',
  variety: '',
  processingMethod: '',
  supplier: '',
  purchaseDate: '2026-12-15',
  arrivalDate: '2026-12-15',
  quantity: '10',
  unitPrice: '',
  moisture: '',
  storageLocation: '',
  notes: '',
  ...patch,
});

describe('inbound form', () => {
  it.each([
    [{ beanName: '' }, '원두명을 입력해주세요.'],
    [{ beanName: 'K' }, '원두명은 2자 이상이어야 합니다.'],
    [{ beanName: 'K'.repeat(101) }, '원두명은 100자 이하여야 합니다.'],
    [{ origin: 'E' }, '원산지는 2자 이상이어야 합니다.'],
    [{ variety: 'V'.repeat(51) }, '품종은 50자 이하여야 합니다.'],
    [{ quantity: '' }, '입고량을(를) 입력해주세요.'],
    [{ quantity: '0' }, '입고량은(는) 0보다 커야 합니다.'],
    [{ quantity: 'abc' }, '입고량은(는) 유효한 숫자여야 합니다.'],
    [{ quantity: '12kg' }, '입고량은(는) 유효한 숫자여야 합니다.'],
    [{ quantity: '-' }, '입고량은(는) 유효한 숫자여야 합니다.'],
    [{ unitPrice: '15.000.5' }, '단가은(는) 유효한 숫자여야 합니다.'],
    [{ unitPrice: '15,00' }, '단가은(는) 유효한 숫자여야 합니다.'],
    [{ purchaseDate: '' }, '구매일을(를) 입력해주세요.'],
    [{ arrivalDate: '' }, '입고일을(를) 입력해주세요.'],
    [{ quantity: '1000001' }, '입고량이(가) 너무 큽니다. (최대 1,000,000)'],
    [{ unitPrice: '-1' }, '단가은(는) 0 이상이어야 합니다.'],
    [{ unitPrice: '100000001' }, '단가이(가) 너무 큽니다. (최대 100,000,000)'],
    [{ moisture: '100' }, '수분함량은 99.99 이하여야 합니다.'],
    [{ moisture: 'wet' }, '수분함량은(는) 유효한 숫자여야 합니다.'],
  ])('refuses %o with its message', (patch, message) => {
    expect(checkInboundForm(form(patch), ko).messages).toEqual([message]);
  });

  it.each([
    [{ beanName: '' }, 'Enter the green bean name.'],
    [{ origin: 'E' }, 'The origin needs at least 2 characters.'],
    [{ quantity: '' }, 'Quantity is required.'],
    [{ quantity: 'abc' }, 'Quantity must be a valid number.'],
    [{ quantity: '1,000,001' }, 'Quantity is too large (max 1,000,000).'],
    [{ unitPrice: '-1' }, 'Unit price must be 0 or more.'],
    [{ moisture: '100' }, 'Moisture must be 99.99 or less.'],
    [{ arrivalDate: '' }, 'Arrival date is required.'],
  ])('refuses %o in English', (patch, message) => {
    expect(checkInboundForm(form(patch), en).messages).toEqual([message]);
  });

  it('reports every problem at once and marks the number fields', () => {
    const check = checkInboundForm(form({ beanName: '', quantity: '0', moisture: '100', purchaseDate: '' }), ko);
    expect(check.messages).toHaveLength(4);
    expect(Object.keys(check.fieldMessages).sort()).toEqual(['moisture', 'purchaseDate', 'quantity']);
  });

  it('reads figures as people type them and rounds to two decimals', () => {
    const check = checkInboundForm(form({ quantity: ' 12.346 ', unitPrice: '15,000', moisture: '11.5' }), ko);
    expect(check.messages).toEqual([]);
    expect([check.quantityKg, check.unitPrice, check.moisture]).toEqual([12.35, 15000, 11.5]);
    expect(checkInboundForm(form({ unitPrice: '1,234,567.555' }), ko).unitPrice).toBe(1234567.56);
  });
});

describe('transaction figure', () => {
  it.each([
    ['out', '5', 5, { ok: true, value: 5 }],
    ['out', '5.01', 5, { ok: false, message: '재고가 부족합니다. (현재 재고: 5kg)' }],
    ['out', '0', 5, { ok: false, message: '수량은(는) 0보다 커야 합니다.' }],
    ['in', '1000001', 5, { ok: false, message: '수량이(가) 너무 큽니다. (최대 1,000,000)' }],
    ['adjustment', '0', 5, { ok: true, value: 0 }],
    ['adjustment', '-1', 5, { ok: false, message: '수량은(는) 0 이상이어야 합니다.' }],
    ['adjustment', '', 5, { ok: false, message: '수량을(를) 입력해주세요.' }],
    ['out', '50', 30, { ok: false, message: '재고가 부족합니다. (현재 재고: 30kg)' }],
    ['out', '-5', 30, { ok: false, message: '수량은(는) 0보다 커야 합니다.' }],
    ['out', 'five', 30, { ok: false, message: '수량은(는) 유효한 숫자여야 합니다.' }],
    ['in', '1,500', 30, { ok: true, value: 1500 }],
  ] as const)('%s of %s with %s kg in stock', (type, text, stock, expected) => {
    expect(checkMoveFigure(text, type, stock, ko)).toEqual(expected);
  });

  it('speaks the edition\'s language', () => {
    expect(checkMoveFigure('50', 'out', 30, en)).toEqual({ ok: false, message: 'Not enough stock (in stock: 30 kg).' });
    expect(checkMoveFigure('x', 'out', 30, en)).toEqual({ ok: false, message: 'Quantity must be a valid number.' });
  });
});

describe('lot edit figures', () => {
  it.each([
    ['12.5', '', { ok: true, figures: { stockKg: 12.5, unitPrice: null } }],
    ['0', '15,000.4', { ok: true, figures: { stockKg: 0, unitPrice: 15000 } }],
    ['1,000.005', '9000.5', { ok: true, figures: { stockKg: 1000.01, unitPrice: 9001 } }],
    ['', '', { ok: false, field: 'stock', message: '현재고는 0 이상의 숫자로 입력해 주세요.' }],
    ['-1', '', { ok: false, field: 'stock', message: '현재고는 0 이상의 숫자로 입력해 주세요.' }],
    ['5kg', '', { ok: false, field: 'stock', message: '현재고는 0 이상의 숫자로 입력해 주세요.' }],
    ['5', 'abc', { ok: false, field: 'unitPrice', message: '단가은(는) 유효한 숫자여야 합니다.' }],
  ] as const)('stock %j and price %j', (stock, price, expected) => {
    expect(checkLotEditFigures(stock, price, ko)).toEqual(expected);
  });
});

describe('lot number', () => {
  it('is LOT + YYMMDD + three random digits', () => {
    expect(generateLotNumber(new Date(2024, 0, 1), () => 4_294_967_001)).toBe('LOT240101-001');
    expect(generateLotNumber(new Date(2026, 11, 15), () => 999)).toBe('LOT261215-999');
    expect(generateLotNumber(new Date(2026, 11, 15))).toMatch(/^LOT261215-\d{3}$/);
  });
});
