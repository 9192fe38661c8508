import { describe, expect, it } from 'vitest';
import { convertToCSV, csvColumns } from './csv';

describe('convertToCSV cells', () => {
  it.each([
    ['a formula', '=SUM(A1:A3)', `'=SUM(A1:A3)`],
    ['a plus sign', '+82 10', `'+82 10`],
    ['a minus sign', '-5', `'-5`],
    ['an at sign', '@cmd', `'@cmd`],
    ['a formula holding a comma', '=HYPERLINK("x",1)', `"'=HYPERLINK(""x"",1)"`],
    ['a comma', '케냐, AA', '"케냐, AA"'],
    ['double quotes', 'say "hi"', '"say ""hi"""'],
    ['a line feed', 'line1\nline2', '"line1\nline2"'],
    ['a carriage return', 'a\rb', '"a\rb"'],
    ['nested JSON', { notes: ['a', 'b'], score: 8.5 }, '"{""notes"":[""a"",""b""],""score"":8.5}"'],
    ['an array', [1, 2], '"[1,2]"'],
    ['a negative number', -3, `'-3`],
    ['a number', 12.5, '12.5'],
    ['a boolean', false, 'false'],
    ['null', null, ''],
    ['a middle minus', 'a-b', 'a-b'],
    ['plain Korean text', '에티오피아', '에티오피아'],
  ])('%s', (_name, value, expected) => {
    expect(convertToCSV([{ cell: value }])).toBe(`cell\n${expected}`);
  });
});

describe('convertToCSV table', () => {
  it('takes the union of all keys in order of first appearance and leaves missing cells empty', () => {
    const rows = [{ id: 1, name: 'a' }, { id: 2, extra: 'x' }, { note: 'n', name: 'c', id: 3 }];
    expect(csvColumns(rows)).toEqual(['id', 'name', 'extra', 'note']);
    expect(convertToCSV(rows)).toBe('id,name,extra,note\n1,a,,\n2,,x,\n3,c,,n');
  });

  it('is empty for no rows', () => {
    expect(convertToCSV([])).toBe('');
  });
});
