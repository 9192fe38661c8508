import { describe, expect, it } from 'vitest';
import { currentPasswordErrorKey, forgotPasswordErrorKey, signInErrorKey, signUpErrorKey } from './auth-errors';

describe('sign-in error texts', () => {
  it.each([
    ['captcha verification process failed', 'auth.captchaError'],
    ['Captcha protection: request disallowed (network)', 'auth.captchaError'],
    ['Failed to fetch', 'auth.networkError'],
    ['NetworkError when attempting to fetch resource.', 'auth.networkError'],
    ['fetch failed', 'auth.networkError'],
    ['Request rate limit reached', 'auth.tooManyRequests'],
    ['Too many requests', 'auth.tooManyRequests'],
    ['Invalid login credentials', 'auth.invalidCredentials'],
    ['Email not confirmed', 'auth.invalidCredentials'],
    ['', 'auth.invalidCredentials'],
  ])('%s → %s', (message, key) => {
    expect(signInErrorKey(message)).toBe(key);
  });
});

describe('sign-up error texts', () => {
  it.each([
    ['captcha failed', 'auth.captchaError'],
    ['CAPTCHA required: Password weak', 'auth.captchaError'],
    ['User already registered', 'auth.emailAlreadyRegistered'],
    ['Invalid email', 'auth.invalidEmail'],
    ['Unable to validate email address: Invalid email format', 'auth.invalidEmail'],
    ['Password should be at least 8 characters.', 'auth.passwordRequirements'],
    ['password is too weak', 'auth.signupError'],
    ['Email rate limit exceeded', 'auth.tooManyRequests'],
    ['too many sign-ups', 'auth.tooManyRequests'],
    ['Email signups are disabled', 'auth.signupDisabled'],
    ['Database error saving new user', 'auth.signupError'],
  ])('%s → %s', (message, key) => {
    expect(signUpErrorKey(message)).toBe(key);
  });
});

describe('password reset and re-check error texts', () => {
  it.each([
    [forgotPasswordErrorKey, 'captcha failed', 'auth.captchaError'],
    [forgotPasswordErrorKey, 'For security purposes, you can only request this after 60 seconds.', 'authPages.forgotPassword.errorSend'],
    [currentPasswordErrorKey, 'Captcha expired', 'auth.captchaError'],
    [currentPasswordErrorKey, 'Invalid login credentials', 'mypage.accountSettings.password.errors.currentIncorrect'],
  ])('%#: %s → %s', (pick, message, key) => {
    expect(pick(message)).toBe(key);
  });
});
