// Input rules of the account screens, as plain checks that answer the catalogue key of the first problem
// (or null when the input passes).
import { typedNumberOrNull } from './typed-number';

export const MIN_PASSWORD_LENGTH = 8;
export const MAX_NICKNAME_LENGTH = 20;
export const DEFAULT_THRESHOLD_KG = 5;

export interface SignUpInput {
  consent: boolean;
  password: string;
  passwordConfirm: string;
}

export function signUpProblem(input: SignUpInput): string | null {
  if (!input.consent) return 'auth.consentRequired';
  if (input.password !== input.passwordConfirm) return 'auth.passwordMismatch';
  if (input.password.length < MIN_PASSWORD_LENGTH) return 'auth.passwordTooShort';
  return null;
}

// The sign-up metadata: the nickname falls back to the full name.
export function signUpMetadata(name: string, nickname: string): { name: string; nickname: string } {
  const fullName = name.trim();
  return { name: fullName, nickname: nickname.trim() || fullName };
}

export function nicknameProblem(nickname: string): string | null {
  const value = nickname.trim();
  if (value === '') return 'mypage.profile.errors.nicknameRequired';
  // Counted in characters as a person sees them, so a Korean syllable or an emoji is one.
  if ([...value].length > MAX_NICKNAME_LENGTH) return 'mypage.profile.errors.nicknameTooLong';
  return null;
}

export interface PasswordChangeInput {
  current: string;
  next: string;
  confirm: string;
  email: string | null | undefined;
}

export function passwordChangeProblem(input: PasswordChangeInput): string | null {
  const errors = 'mypage.accountSettings.password.errors.';
  if (input.current === '') return `${errors}currentRequired`;
  if (input.next !== input.confirm) return `${errors}mismatch`;
  if (input.next.length < MIN_PASSWORD_LENGTH) return `${errors}tooShort`;
  if (!input.email) return `${errors}noUserInfo`;
  return null;
}

// The threshold as typed ("12.5", "1,000"); null when empty or not a number, which the form refuses rather than
// quietly storing the default.
export function parseThreshold(text: string): number | null {
  return typedNumberOrNull(text);
}

export function thresholdProblem(thresholdKg: number | null): string | null {
  if (thresholdKg === null) return 'mypage.notifications.errors.thresholdInvalid';
  if (thresholdKg < 0) return 'mypage.notifications.errors.thresholdMin';
  if (thresholdKg > 1000) return 'mypage.notifications.errors.thresholdMax';
  return null;
}

export function resetPasswordProblem(password: string, confirm: string): 'tooShort' | 'mismatch' | null {
  if (password.length < MIN_PASSWORD_LENGTH) return 'tooShort';
  if (password !== confirm) return 'mismatch';
  return null;
}
