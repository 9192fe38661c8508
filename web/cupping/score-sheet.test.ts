import { describe, expect, it } from 'vitest';

import {
  clampDefectCount, clampIntensity, clampScore, defaultScores, getScoreClassification, modeOfRecord, normalizeForWrite,
  normalizeOrigin, originSuggestions, quickScoreFields, SCA_SCORE_CATEGORIES, scaTotal, starsOfRecord, validateBeanBlock,
} from './score-sheet';

const noDefects = { defects_taint: 0, defects_fault: 0, defects_intensity: 0 };
const allScores = (value: number) => Object.fromEntries(SCA_SCORE_CATEGORIES.map((c) => [c.key, value]));

describe('score sheet totals', () => {
  it.each([
    ['the defaults', defaultScores(), noDefects, 82.5],
    ['a taint, a fault at intensity 2', defaultScores(), { defects_taint: 1, defects_fault: 1, defects_intensity: 2 }, 70.5],
    ['defects larger than the sum', defaultScores(), { defects_taint: 5, defects_fault: 5, defects_intensity: 5 }, 0],
    ['quarter steps', { ...defaultScores(), flavor: 8.25, acidity: 7.75 }, noDefects, 83.5],
  ])('%s', (_, scores, defects, total) => {
    expect(scaTotal(scores, defects)).toBe(total);
  });

  it.each([[1, 36, 3.6], [3, 68, 6.8], [5, 100, 10]])('%i quick stars store %d with every attribute %d', (stars, total, each) => {
    const fields = quickScoreFields(stars);
    expect(fields.total_score).toBe(total);
    expect(SCA_SCORE_CATEGORIES.map((c) => fields[c.key])).toEqual(SCA_SCORE_CATEGORIES.map(() => each));
    expect([fields.defects_taint, fields.defects_fault, fields.defects_intensity]).toEqual([0, 0, 0]);
  });
});

describe('classification', () => {
  it.each([
    [100, 'Outstanding', '#FFD700'], [90, 'Outstanding', '#FFD700'], [89.99, 'Excellent', '#4CAF50'],
    [85, 'Excellent', '#4CAF50'], [80, 'Very Good', '#8BC34A'], [75, 'Good', '#2196F3'], [70, 'Fair', '#FF9800'],
    [69.99, 'Below Average', '#F44336'], [0, 'Below Average', '#F44336'],
  ])('%d is %s', (total, en, color) => {
    expect(getScoreClassification(total)).toMatchObject({ en, color });
  });
});

describe('an opened record', () => {
  it.each([
    ['all attributes 8, no defects', { ...allScores(8), ...noDefects, total_score: 80 }, 'quick', 4],
    ['a quick 3-star record', { ...quickScoreFields(3) }, 'quick', 3],
    ['the defaults', { ...defaultScores(), total_score: 82.5 }, 'sca', 4],
    ['equal attributes with a defect', { ...allScores(8), defects_taint: 1, defects_fault: 0, defects_intensity: 2, total_score: 76 }, 'sca', 4],
    ['no scores at all', {}, 'quick', 3],
    ['no total, overall 9', { overall: 9, flavor: 7 }, 'sca', 5],
    ['attributes as text from the wire', { ...Object.fromEntries(Object.entries(allScores(6.8)).map(([k, v]) => [k, String(v)])), total_score: '68' }, 'quick', 3],
    ['a total below the scale', { total_score: 10 }, 'quick', 1],
  ])('%s', (_, record, mode, stars) => {
    expect(modeOfRecord(record)).toBe(mode);
    expect(starsOfRecord(record)).toBe(stars);
  });
});

describe('typed values', () => {
  const flavor = SCA_SCORE_CATEGORIES.find((c) => c.key === 'flavor')!;
  const uniformity = SCA_SCORE_CATEGORIES.find((c) => c.key === 'uniformity')!;
  it.each([
    [flavor, '12', 10], [flavor, '3', 6], [flavor, 'abc', 6], [flavor, '', 6], [flavor, '8.5', 8.5],
    [uniformity, '-2', 0], [uniformity, '11', 10],
  ])('%o score %s becomes %d', (category, typed, value) => {
    expect(clampScore(category, typed)).toBe(value);
  });
  it.each([['3.7', 3, 3.7], ['9', 5, 5], ['-1', 0, 0], ['x', 0, 0], ['2.5', 2, 2.5]])('defect %s: count %d, intensity %d', (typed, count, intensity) => {
    expect(clampDefectCount(typed)).toBe(count);
    expect(clampIntensity(typed)).toBe(intensity);
  });
});

describe('the record before it is written', () => {
  it('trims the bean block, leaves out an empty cupping date and the like counter, nulls empty dates and scores', () => {
    expect(normalizeForWrite({
      bean_name: '  Kenya AA ', bean_origin: ' 케냐', cupping_date: '', roast_date: '', flavor: '', total_score: '',
      defects_taint: '', likes_count: 7, notes: '  kept  ', is_public: true,
    })).toEqual({
      bean_name: 'Kenya AA', bean_origin: '케냐', roast_date: null, flavor: null, total_score: null, defects_taint: null,
      notes: '  kept  ', is_public: true,
    });
  });

  it.each([
    [{ bean_name: 'K', bean_origin: 'x'.repeat(51), bean_variety: '' }, ['cupping.validation.beanNameShort', 'cupping.validation.originLong']],
    [{ bean_name: 'x'.repeat(101), bean_variety: 'G' }, ['cupping.validation.beanNameLong', 'cupping.validation.varietyShort']],
    [{ bean_name: '케냐', bean_origin: '케냐', bean_variety: 'SL28' }, []],
    [{ bean_name: '   ', bean_origin: null }, []],
  ])('bean block %o', (block, problems) => {
    expect(validateBeanBlock(block)).toEqual(problems);
  });
});

describe('origin names', () => {
  it.each([
    ['Costa-Rica', '코스타리카'], ['costa rica', '코스타리카'], ['ETH', '에티오피아'], ['St. Helena', '세인트헬레나'],
    ['timor_leste', '동티모르'], ['코스타 리카', '코스타리카'], ['México', '멕시코'], ['Narnia', 'Narnia'], ['인도', '인도'],
  ])('%s becomes %s', (typed, name) => {
    expect(normalizeOrigin(typed)).toBe(name);
  });
  it('suggests the Korean names matching the typed text', () => {
    expect(originSuggestions('ind')).toEqual(['인도네시아', '인도']);
    expect(originSuggestions('')).toContain('케냐');
  });
});
