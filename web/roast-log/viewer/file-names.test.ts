import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { labelFileName, logFileName } from './file-names';

const originalTz = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Seoul';
});
afterAll(() => {
  process.env.TZ = originalTz;
});

describe('log file name', () => {
  it.each([
    ['Hangul and Latin kept, spaces to "-"', '2024-06-15T05:30:00Z', '에티오피아 Guji  G1', 'x', '2024-06-15_에티오피아-Guji-G1'],
    ['punctuation dropped', '2024-06-15T05:30:00Z', 'Kenya (AA)! #3, "washed"', '', '2024-06-15_Kenya-AA-3-washed'],
    ['accented letters dropped', '2024-06-15T05:30:00Z', 'Café Éthiopie', '', '2024-06-15_Caf-thiopie'],
    ['"-" kept, ends trimmed', '2024-06-15T05:30:00Z', '  batch-07  ', '', '2024-06-15_batch-07'],
    ['the local calendar day of the instant', '2024-06-15T16:00:00Z', 'Late', '', '2024-06-16_Late'],
    ['no log name: the bean name', '2024-06-15T05:30:00Z', '', '콜롬비아 수프리모', '2024-06-15_콜롬비아-수프리모'],
    ['a log name of only punctuation: the bean name', '2024-06-15T05:30:00Z', '!!!', 'Brazil', '2024-06-15_Brazil'],
    ['neither: roasting-log', '2024-06-15T05:30:00Z', '', '', '2024-06-15_roasting-log'],
    ['nothing given: roasting-log', '2024-06-15T05:30:00Z', null, undefined, '2024-06-15_roasting-log'],
  ])('%s', (_case, createdAt, logName, beanName, expected) => {
    expect(logFileName(createdAt, logName, beanName)).toBe(expected);
  });
});

describe('bag label file name', () => {
  it.each([
    ['Hangul kept', '에티오피아 구지', 'label_에티오피아_구지'],
    ['runs of punctuation become one "_"', 'Kenya (AA) — washed!', 'label_Kenya_AA_washed_'],
    ['word characters and "-" kept', 'lot_7-b', 'label_lot_7-b'],
    ['at most 40 characters of name', 'a'.repeat(39) + '가나다', `label_${'a'.repeat(39)}가`],
    ['empty: label', '', 'label_label'],
    ['blank: label', '   ', 'label_label'],
  ])('%s', (_case, bean, expected) => {
    expect(labelFileName(bean)).toBe(expected);
  });
});
