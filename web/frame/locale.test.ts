import { describe, expect, it } from 'vitest';
import { localeFromLanguages, localeFromPath, switchLocalePath } from './locale';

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
