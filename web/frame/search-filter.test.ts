import { describe, expect, it } from 'vitest';

import { containsAnyFilter } from './search-filter';

describe('contains-any filter', () => {
  it.each([
    ['plain', 'kenya', 'a.ilike."%kenya%",b.ilike."%kenya%"'],
    ['a percent sign', '50%', 'a.ilike."%50\\\\%%",b.ilike."%50\\\\%%"'],
    ['an underscore', 'a_b', 'a.ilike."%a\\\\_b%",b.ilike."%a\\\\_b%"'],
    ['a comma and parentheses', 'x,y)(', 'a.ilike."%x,y)(%",b.ilike."%x,y)(%"'],
    ['a backslash', 'b\\', 'a.ilike."%b\\\\\\\\%",b.ilike."%b\\\\\\\\%"'],
    ['quotes', '"q"', 'a.ilike."%\\"q\\"%",b.ilike."%\\"q\\"%"'],
  ])('%s', (_, text, filter) => {
    expect(containsAnyFilter(['a', 'b'], text)).toBe(filter);
  });
});
