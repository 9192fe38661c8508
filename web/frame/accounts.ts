// The account calls of the sign-in, sign-up and password screens, each answering null on success or the
// catalogue key of the text to show.
import type { SupabaseClient } from '@supabase/supabase-js';
import { signUpMetadata } from './account-rules';
import { currentPasswordErrorKey, forgotPasswordErrorKey, signInErrorKey, signUpErrorKey } from './auth-errors';

export const SIGN_IN_TIMEOUT_MS = 15_000;

function withCaptcha(token: string | null) {
  return token ? { captchaToken: token } : {};
}

// Raced against a timer: a sign-in that hangs counts as a network failure.
export async function signIn(
  client: SupabaseClient,
  email: string,
  password: string,
  captchaToken: string | null,
  timeoutMs = SIGN_IN_TIMEOUT_MS,
): Promise<string | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<{ error: { message: string } }>((resolve) => {
    timer = setTimeout(() => resolve({ error: { message: 'network timeout' } }), timeoutMs);
  });
  try {
    const call = client.auth.signInWithPassword({ email: email.trim(), password, options: withCaptcha(captchaToken) });
    const { error } = await Promise.race([call, timeout]);
    return error ? signInErrorKey(error.message ?? '') : null;
  } catch (error) {
    return signInErrorKey(error instanceof Error ? error.message : String(error));
  } finally {
    clearTimeout(timer);
  }
}

export interface SignUpForm {
  name: string;
  nickname: string;
  email: string;
  password: string;
}

export async function signUp(client: SupabaseClient, form: SignUpForm, captchaToken: string | null): Promise<string | null> {
  try {
    const { data, error } = await client.auth.signUp({
      email: form.email.trim(),
      password: form.password,
      options: { data: signUpMetadata(form.name, form.nickname), ...withCaptcha(captchaToken) },
    });
    if (error) return signUpErrorKey(error.message ?? '');
    // An existing address is answered like a success, but with a user that has no identities.
    if (data.user && Array.isArray(data.user.identities) && data.user.identities.length === 0) return 'auth.emailAlreadyRegistered';
    return null;
  } catch (error) {
    return signUpErrorKey(error instanceof Error ? error.message : String(error));
  }
}

export async function sendPasswordReset(
  client: SupabaseClient,
  email: string,
  redirectTo: string,
  captchaToken: string | null,
): Promise<string | null> {
  try {
    const { error } = await client.auth.resetPasswordForEmail(email.trim(), { redirectTo, ...withCaptcha(captchaToken) });
    return error ? forgotPasswordErrorKey(error.message ?? '') : null;
  } catch {
    return 'authPages.forgotPassword.errorGeneric';
  }
}

// Re-checks the current password by signing in with it, then sets the new one.
export async function changePassword(
  client: SupabaseClient,
  email: string,
  current: string,
  next: string,
  captchaToken: string | null,
): Promise<string | null> {
  const verified = await client.auth.signInWithPassword({ email, password: current, options: withCaptcha(captchaToken) });
  if (verified.error) return currentPasswordErrorKey(verified.error.message ?? '');
  const { error } = await client.auth.updateUser({ password: next });
  return error ? 'mypage.accountSettings.password.errors.updateFailed' : null;
}
