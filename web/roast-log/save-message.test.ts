import { describe, expect, it } from 'vitest';
import { successMessage, type SaveNotes } from './save-message';
import { roastLogTexts } from './translate';

const NONE: SaveNotes = { autoRegisteredBean: false, stockWarning: false, networkLost: false, gapCount: 0, gapSeconds: 0 };

describe('success message', () => {
  const ko = roastLogTexts('ko');
  const en = roastLogTexts('en');

  it('is the name alone when nothing else applies', () => {
    expect(successMessage(ko, 'Kenya', null, NONE)).toBe('"Kenya" 로스팅 로그가 저장되었습니다!');
  });

  it('adds the cost with thousands separators', () => {
    expect(successMessage(ko, 'Kenya', 1_234_567, NONE)).toBe('"Kenya" 로스팅 로그가 저장되었습니다! (생두 원가 약 1,234,567원)');
  });

  it.each([
    ['under a minute of gaps', 1, 42, '로스터 연결 끊김 1회 (총 42초)'],
    ['whole minutes and the remaining seconds', 3, 125.4, '로스터 연결 끊김 3회 (총 2분 5초)'],
  ])('counts connection gaps: %s', (_case, count, seconds, line) => {
    expect(successMessage(ko, 'K', null, { ...NONE, gapCount: count, gapSeconds: seconds })).toBe(
      `"K" 로스팅 로그가 저장되었습니다!\n\n참고:\n${line}`,
    );
  });

  it('joins every applicable note in one block', () => {
    const text = successMessage(en, 'K', 900, { autoRegisteredBean: true, stockWarning: true, networkLost: true, gapCount: 1, gapSeconds: 61 });
    expect(text).toBe(
      '"K" roast log saved! (green bean cost ≈ ₩900)\n\nNote:\n' +
        [en('saveMessage.autoRegisteredBean'), en('saveMessage.stockUpdateWarning'), en('saveMessage.networkLostWarning'),
          'Roaster disconnected 1 time(s) (total 1m 1s)'].join(' / '),
    );
  });
});
