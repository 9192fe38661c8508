import { describe, expect, it } from 'vitest';
import { checkInboundForm, checkMoveFigure, type InboundForm } from './lot-forms';
import { generateLotNumber } from './lot-number';
import { readLeadingNumber, round2 } from './quantities';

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
    [{ quantity: '1000001' }, '입고량이(가) 너무 큽니다. (최대 1,000,000)'],
    [{ unitPrice: '-1' }, '단가은(는) 0 이상이어야 합니다.'],
    [{ unitPrice: '100000001' }, '단가이(가) 너무 큽니다. (최대 100,000,000)'],
    [{ moisture: '100' }, '수분함량은 99.99 이하여야 합니다.'],
    [{ moisture: 'wet' }, '수분함량은(는) 유효한 숫자여야 합니다.'],
  ])('refuses %o with its message', (patch, message) => {
    expect(checkInboundForm(form(patch)).messages).toEqual([message]);
  });

  it('reports every problem at once and marks the number fields', () => {
    const check = checkInboundForm(form({ beanName: '', quantity: '0', moisture: '100' }));
    expect(check.messages).toHaveLength(3);
    expect(Object.keys(check.fieldMessages).sort()).toEqual(['moisture', 'quantity']);
  });

  it('reads leading numbers and rounds to two decimals', () => {
    const check = checkInboundForm(form({ quantity: '12.346kg', unitPrice: '9000.555', moisture: '11.5%' }));
    expect(check.messages).toEqual([]);
    expect([check.quantityKg, check.unitPrice, check.moisture]).toEqual([12.35, 9000.56, 11.5]);
    expect([readLeadingNumber('kg12'), readLeadingNumber('.5'), round2(1.005)]).toEqual([null, 0.5, 1.01]);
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
  ] as const)('%s of %s with %s kg in stock', (type, text, stock, expected) => {
    expect(checkMoveFigure(text, type, stock)).toEqual(expected);
  });
});

describe('lot number', () => {
  it('is LOT + YYMMDD + three random digits', () => {
    expect(generateLotNumber(new Date(2024, 0, 1), () => 4_294_967_001)).toBe('LOT240101-001');
    expect(generateLotNumber(new Date(2026, 11, 15), () => 999)).toBe('LOT261215-999');
    expect(generateLotNumber(new Date(2026, 11, 15))).toMatch(/^LOT261215-\d{3}$/);
  });
});
