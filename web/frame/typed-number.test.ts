import { describe, expect, it } from 'vitest';
import { readTypedNumber, typedNumberOrNull } from './typed-number';

describe('readTypedNumber', () => {
  it.each([
    ['15,000', 15000],
    [' 15000 ', 15000],
    ['1,234,567.25', 1234567.25],
    ['2.5', 2.5],
    ['.5', 0.5],
    ['3.', 3],
    ['-3', -3],
    ['+4', 4],
    ['0', 0],
    ['007', 7],
  ])('reads %j as %d', (text, value) => {
    expect(readTypedNumber(text)).toEqual({ kind: 'number', value });
  });

  it.each(['abc', '12kg', '2.5.1', '1,23', '1,2345', ',500', '15,,000', '-', '+', '.', '1e3', 'Infinity', '0x10', '1 000', '₩15,000'])(
    'refuses %j',
    (text) => {
      expect(readTypedNumber(text)).toEqual({ kind: 'invalid' });
    },
  );

  it('tells an empty field from a wrong one', () => {
    expect(readTypedNumber('   ')).toEqual({ kind: 'empty' });
    expect(typedNumberOrNull('')).toBeNull();
    expect(typedNumberOrNull('x')).toBeNull();
    expect(typedNumberOrNull('1,500.5')).toBe(1500.5);
  });
});
