import { describe, expect, it } from 'vitest';
import type { WeightUnit } from '../../frame/weight';
import type { RememberedWeight } from './weight-memory';
import { clearAutoFill, EMPTY_BATCH_FORM, setLogName, typeInputAmount, type BatchForm } from './batch-form';
import { fillCharge } from './charge-fill';

// As the save writes it: machine name, "|", the normalised product; and the machine alone.
const MEMORY: Record<string, RememberedWeight> = {
  'Roaster 1|Ethiopia Guji': { g: 1234.5, at: 2 },
  'Roaster 1|': { g: 500, at: 3 },
  'Roaster 2|Ethiopia Guji': { g: 0, at: 1 },
};

const form = (patch: Partial<BatchForm>): BatchForm => ({ ...EMPTY_BATCH_FORM, ...patch });

describe('fillCharge', () => {
  const cases: { name: string; form: BatchForm; machine: string | null; unit?: WeightUnit; input: string; source: string | null }[] = [
    { name: 'product memory, grams', form: form({ logName: 'Ethiopia Guji' }), machine: 'Roaster 1', input: '1234.5', source: 'product' },
    { name: 'product memory in kilograms, two decimals', form: form({ logName: 'Ethiopia Guji' }), machine: 'Roaster 1', unit: 'kg', input: '1.23', source: 'product' },
    { name: 'the bean name stands in for the default log name', form: form({ beanName: 'Ethiopia Guji #3' }), machine: 'Roaster 1', input: '1234.5', source: 'product' },
    { name: 'the bean name stands in for a generated name', form: form({ logName: '#2024061514300003', beanName: 'Ethiopia Guji' }), machine: 'Roaster 1', input: '1234.5', source: 'product' },
    { name: 'machine alone when the product is unknown', form: form({ logName: 'Kenya AA' }), machine: 'Roaster 1', unit: 'oz', input: '17.64', source: 'machine' },
    { name: 'a zero memory is no memory', form: form({ logName: 'Ethiopia Guji' }), machine: 'Roaster 2', input: '', source: null },
    { name: 'no machine, no fill', form: form({ logName: 'Ethiopia Guji' }), machine: null, input: '', source: null },
    { name: 'a typed charge stays', form: typeInputAmount(form({ logName: 'Ethiopia Guji' }), '900'), machine: 'Roaster 1', input: '900', source: null },
    { name: 'a cleared fill stays empty', form: clearAutoFill(form({ logName: 'Ethiopia Guji', inputAmount: '1234.5', autoFillSource: 'product' })), machine: 'Roaster 1', input: '', source: null },
    { name: 'a recovered charge stays', form: form({ logName: 'Ethiopia Guji', inputAmount: '800' }), machine: 'Roaster 1', input: '800', source: null },
  ];
  it.each(cases)('$name', ({ form: start, machine, unit, input, source }) => {
    const filled = fillCharge(start, machine, MEMORY, unit ?? 'g');
    expect([filled.inputAmount, filled.autoFillSource]).toEqual([input, source]);
  });

  it('follows the product while the charge is still automatic', () => {
    const byMachine = fillCharge(form({ logName: 'Kenya AA' }), 'Roaster 1', MEMORY, 'g');
    const byProduct = fillCharge(setLogName(byMachine, 'Ethiopia Guji'), 'Roaster 1', MEMORY, 'g');
    expect([byProduct.inputAmount, byProduct.autoFillSource]).toEqual(['1234.5', 'product']);
    // Another roaster with nothing remembered empties the automatic value rather than keeping a stranger's.
    const elsewhere = fillCharge(byProduct, 'Roaster 3', MEMORY, 'g');
    expect([elsewhere.inputAmount, elsewhere.autoFillSource]).toEqual(['', null]);
    expect(fillCharge(byProduct, 'Roaster 1', MEMORY, 'g')).toBe(byProduct);
  });
});
