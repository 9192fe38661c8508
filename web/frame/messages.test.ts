import { describe, expect, it } from 'vitest';
import { CATALOGS, catalogKeys, fillPlaceholders, lookup, splitMarkup, translate } from './messages';

describe('catalogues', () => {
  const ko = catalogKeys(CATALOGS.ko);
  const en = catalogKeys(CATALOGS.en);

  it('have the same keys in both locales', () => {
    expect(ko.filter((key) => !en.includes(key))).toEqual([]);
    expect(en.filter((key) => !ko.includes(key))).toEqual([]);
  });

  it('use the same placeholders and markup tags in both locales', () => {
    const marks = (text: string) => [...text.matchAll(/\{\w+\}|<\/?\w+>/g)].map((m) => m[0]).sort();
    const differing = ko.filter((key) => {
      const a = marks(lookup(CATALOGS.ko, key)!);
      const b = marks(lookup(CATALOGS.en, key)!);
      return a.join() !== b.join();
    });
    expect(differing).toEqual([]);
  });

  it('have no empty texts', () => {
    for (const locale of ['ko', 'en'] as const) {
      const empty = catalogKeys(CATALOGS[locale]).filter((key) => lookup(CATALOGS[locale], key)!.trim() === '');
      expect(empty, locale).toEqual([]);
    }
  });

  it('carry the quoted Korean texts verbatim', () => {
    expect(translate('ko', 'auth.invalidCredentials')).toBe('이메일 또는 비밀번호가 올바르지 않습니다.');
    expect(translate('ko', 'mypage.profile.errors.nicknameTooLong')).toBe('닉네임은 20자 이하로 입력해주세요.');
    expect(translate('ko', 'mypage.deleteAccountModal.confirmKeyword')).toBe('회원탈퇴');
    expect(translate('en', 'mypage.deleteAccountModal.confirmKeyword')).toBe('DELETE');
  });
});

describe('lookup and placeholders', () => {
  it.each([
    ['onboarding.progress', { current: 2, total: 5 }, '2 / 5 단계'],
    ['authPages.forgotPassword.sentDescription', { email: 'a@b.kr' }, 'a@b.kr 주소로 비밀번호 재설정 링크를 보냈습니다.'],
    ['onboarding.progress', { current: 1 }, '1 / {total} 단계'],
    ['no.such.key', {}, 'no.such.key'],
    ['auth', {}, 'auth'],
  ])('%s with %j → %s', (key, values, expected) => {
    expect(translate('ko', key, values)).toBe(expected);
  });

  it('fills a placeholder that appears twice', () => {
    expect(fillPlaceholders('{a}+{a}={b}', { a: 1, b: 2 })).toBe('1+1=2');
  });

  it("writes a doubled quote once, and leaves quotes inside a filled value alone", () => {
    expect(translate('ko', 'machines.quickAdd.added', { name: "테스트 ''로스터" })).toBe(
      "'테스트 ''로스터' 로스터가 등록됐어요. 아래 연결 버튼을 눌러 로스팅을 시작해보세요.",
    );
  });
});

describe('markup segments', () => {
  it.each([
    ['plain', [{ tag: null, text: 'plain' }]],
    [
      'I agree to the <terms>Terms</terms> and <privacy>Privacy</privacy>.',
      [
        { tag: null, text: 'I agree to the ' },
        { tag: 'terms', text: 'Terms' },
        { tag: null, text: ' and ' },
        { tag: 'privacy', text: 'Privacy' },
        { tag: null, text: '.' },
      ],
    ],
    ['one<br></br>two', [{ tag: null, text: 'one' }, { tag: 'br', text: '' }, { tag: null, text: 'two' }]],
  ])('%s', (text, segments) => {
    expect(splitMarkup(text)).toEqual(segments);
  });
});
