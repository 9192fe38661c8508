import { describe, expect, it } from 'vitest';
import {
  nicknameProblem,
  parseThreshold,
  passwordChangeProblem,
  resetPasswordProblem,
  signUpMetadata,
  signUpProblem,
  thresholdProblem,
} from './account-rules';

describe('sign-up checks, in order', () => {
  it.each([
    [{ consent: false, password: 'short', passwordConfirm: 'other' }, 'auth.consentRequired'],
    [{ consent: true, password: 'short', passwordConfirm: 'other' }, 'auth.passwordMismatch'],
    [{ consent: true, password: 'short', passwordConfirm: 'short' }, 'auth.passwordTooShort'],
    [{ consent: true, password: '12345678', passwordConfirm: '12345678' }, null],
  ])('%j → %s', (input, problem) => {
    expect(signUpProblem(input)).toBe(problem);
  });

  it.each([
    [' Kim Minji ', '', { name: 'Kim Minji', nickname: 'Kim Minji' }],
    ['Kim Minji', '  roaster ', { name: 'Kim Minji', nickname: 'roaster' }],
  ])('metadata of %j / %j', (name, nickname, metadata) => {
    expect(signUpMetadata(name, nickname)).toEqual(metadata);
  });
});

describe('nickname', () => {
  it.each([
    ['', 'mypage.profile.errors.nicknameRequired'],
    ['   ', 'mypage.profile.errors.nicknameRequired'],
    ['a'.repeat(20), null],
    ['가'.repeat(20), null],
    ['😀'.repeat(20), null],
    [` ${'a'.repeat(20)} `, null],
    ['a'.repeat(21), 'mypage.profile.errors.nicknameTooLong'],
    ['가'.repeat(21), 'mypage.profile.errors.nicknameTooLong'],
  ])('%j → %s', (nickname, problem) => {
    expect(nicknameProblem(nickname)).toBe(problem);
  });
});

describe('password change checks, in order', () => {
  const errors = 'mypage.accountSettings.password.errors.';
  it.each([
    [{ current: '', next: 'a', confirm: 'b', email: null }, `${errors}currentRequired`],
    [{ current: 'old', next: 'a', confirm: 'b', email: null }, `${errors}mismatch`],
    [{ current: 'old', next: 'short', confirm: 'short', email: null }, `${errors}tooShort`],
    [{ current: 'old', next: 'longenough', confirm: 'longenough', email: '' }, `${errors}noUserInfo`],
    [{ current: 'old', next: 'longenough', confirm: 'longenough', email: 'a@b.c' }, null],
  ])('%j → %s', (input, problem) => {
    expect(passwordChangeProblem(input)).toBe(problem);
  });
});

describe('low-stock threshold', () => {
  it.each([
    ['abc', null, 'mypage.notifications.errors.thresholdInvalid'],
    ['', null, 'mypage.notifications.errors.thresholdInvalid'],
    ['  ', null, 'mypage.notifications.errors.thresholdInvalid'],
    ['5kg', null, 'mypage.notifications.errors.thresholdInvalid'],
    ['12.5', 12.5, null],
    [' 1,000 ', 1000, null],
    ['0', 0, null],
    ['1000', 1000, null],
    ['-1', -1, 'mypage.notifications.errors.thresholdMin'],
    ['1001', 1001, 'mypage.notifications.errors.thresholdMax'],
    ['1e2', null, 'mypage.notifications.errors.thresholdInvalid'],
  ])('%j → %s (%s)', (text, value, problem) => {
    expect(parseThreshold(text)).toBe(value);
    expect(thresholdProblem(parseThreshold(text))).toBe(problem);
  });
});

describe('reset password form', () => {
  it.each([
    ['short', 'other', 'tooShort'],
    ['longenough', 'different', 'mismatch'],
    ['longenough', 'longenough', null],
  ] as const)('%s / %s → %s', (password, confirm, problem) => {
    expect(resetPasswordProblem(password, confirm)).toBe(problem);
  });
});
