import { describe, expect, it } from 'vitest';
import { acceptedNext, afterSignInPath, loginHref } from './auth-paths';

describe('loginHref', () => {
  it.each([
    ['/ko/mypage', '/login?next=%2Fmypage'],
    ['/en/roasting', '/login?next=%2Froasting'],
    ['/ko/cupping/session?id=7', '/login?next=%2Fcupping%2Fsession%3Fid%3D7'],
    ['/mypage', '/login?next=%2Fmypage'],
    ['/ko', '/login?next=%2F'],
    ['/ko/login', '/login'],
    ['/en/login?next=%2Fcupping', '/login'],
    ['/ko/signup', '/login'],
    ['/ko/forgot-password/', '/login'],
    ['//evil.example/x', '/login'],
    ['/ko//evil.example', '/login'],
    ['mypage', '/login'],
    ['', '/login'],
  ])('%s → %s', (path, expected) => {
    expect(loginHref(path)).toBe(expected);
  });
});

describe('next after sign-in', () => {
  it.each([
    ['/cupping', '/cupping'],
    ['/factory?tab=orders', '/factory?tab=orders'],
    ['/', '/'],
    ['//evil.example', null],
    ['/\\evil', '/\\evil'],
    ['https://evil.example', null],
    ['/redirect?to=https://evil.example', null],
    ['javascript:alert(1)', null],
    ['cupping', null],
    ['', null],
    [null, null],
  ])('%j → %j', (next, accepted) => {
    expect(acceptedNext(next)).toBe(accepted);
    expect(afterSignInPath(next)).toBe(accepted ?? '/roasting');
  });
});
