import { describe, expect, it } from 'vitest';
import { amountErrors } from './amount-errors';

describe('amountErrors', () => {
  const invalid = (label: 'input' | 'output') => ({ key: 'toast.amountInvalidNumber', label });
  it.each([
    ['both empty', '', '', null, null],
    ['grouped thousands', '1,500', '1,275', null, null],
    ['surrounding spaces', ' 1000 ', ' 850', null, null],
    ['a misplaced separator', '1,50', '', invalid('input'), null],
    ['two decimal points', '1000', '8.5.0', null, invalid('output')],
    ['a unit typed along', '1000g', '850', invalid('input'), null],
    ['a lone minus', '-', '', invalid('input'), null],
    ['a negative drop', '1000', '-5', null, { key: 'toast.amountNegative', label: 'output' }],
    ['a drop above the charge', '1000', '1,001', null, { key: 'info.outputAboveInput' }],
    ['a drop equal to the charge', '1000', '1000', null, null],
    // Nothing to compare against without a charge.
    ['a drop with no charge', '', '1001', null, null],
  ])('%s', (_case, input, output, inputError, outputError) => {
    expect(amountErrors(input, output)).toEqual({ input: inputError, output: outputError });
  });
});
