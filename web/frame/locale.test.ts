import { describe, expect, it } from 'vitest';
import { localeFromLanguages, localeFromPath, localeFromQuery, localizedPath, stripLocale, switchLocalePath } from './locale';

describe('locale from the path', () => {
  it.each([
    ['/ko/login', 'ko'],
    ['/en/login/', 'en'],
    ['/en', 'en'],
    ['/', null],
    ['/kor/login', null],
    ['/login/ko', null],
  ])('%s → %s', (path, locale) => {
    expect(localeFromPath(path)).toBe(locale);
  });
});

describe('locale from browser languages', () => {
  it.each([
    [['ko-KR', 'en-US'], 'ko'],
    [['en-US', 'ko'], 'ko'],
    [['en-GB'], 'en'],
    [[], 'en'],
  ])('%j → %s', (languages, locale) => {
    expect(localeFromLanguages(languages)).toBe(locale);
  });
});

describe('switching locale keeps the route', () => {
  it.each([
    ['/en/login', 'ko', '/ko/login'],
    ['/ko/roasting/new-log', 'en', '/en/roasting/new-log'],
    ['/ko', 'en', '/en'],
    ['/login', 'ko', '/ko/login'],
  ] as const)('%s → %s', (path, to, expected) => {
    expect(switchLocalePath(path, to)).toBe(expected);
  });
});

describe('locale of a page opened from a mail', () => {
  it.each([
    ['?lang=ko', ['en-US'], 'ko'],
    ['?lang=ko-KR', ['en-US'], 'ko'],
    ['?locale=ko', ['en-US'], 'ko'],
    ['?lang=en', ['ko-KR'], 'en'],
    ['?lang=fr', ['ko-KR'], 'en'],
    ['?lang=ko&locale=en', ['en'], 'ko'],
    ['', ['ko-KR'], 'ko'],
    ['', ['de-DE'], 'en'],
  ])('%s with %j → %s', (search, languages, locale) => {
    expect(localeFromQuery(search, languages)).toBe(locale);
  });
});

describe('paths inside a locale', () => {
  it.each([
    ['/ko/mypage', '/mypage'],
    ['/en', '/'],
    ['/en/', '/'],
    ['/mypage', '/mypage'],
  ])('strip %s → %s', (path, stripped) => {
    expect(stripLocale(path)).toBe(stripped);
  });

  it.each([
    ['ko', '/', '/ko'],
    ['en', '/mypage?tab=1', '/en/mypage?tab=1'],
    ['en', 'roasting', '/en/roasting'],
  ] as const)('%s + %s → %s', (locale, path, localized) => {
    expect(localizedPath(locale, path)).toBe(localized);
  });
});
