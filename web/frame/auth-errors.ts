// Which catalogue text a failed account call shows, chosen from the error's text in a fixed order.

export function signInErrorKey(message: string): string {
  const text = message.toLowerCase();
  if (text.includes('captcha')) return 'auth.captchaError';
  if (['failed to fetch', 'network', 'fetch'].some((word) => text.includes(word))) return 'auth.networkError';
  if (text.includes('rate limit') || text.includes('too many')) return 'auth.tooManyRequests';
  return 'auth.invalidCredentials';
}

export function signUpErrorKey(message: string): string {
  if (message.toLowerCase().includes('captcha')) return 'auth.captchaError';
  if (message.includes('already registered')) return 'auth.emailAlreadyRegistered';
  if (message.includes('Invalid email')) return 'auth.invalidEmail';
  if (message.includes('Password')) return 'auth.passwordRequirements';
  if (message.includes('rate limit') || message.includes('too many')) return 'auth.tooManyRequests';
  if (message.includes('Email signups are disabled')) return 'auth.signupDisabled';
  return 'auth.signupError';
}

export function forgotPasswordErrorKey(message: string): string {
  return message.toLowerCase().includes('captcha') ? 'auth.captchaError' : 'authPages.forgotPassword.errorSend';
}

export function currentPasswordErrorKey(message: string): string {
  return message.toLowerCase().includes('captcha')
    ? 'auth.captchaError'
    : 'mypage.accountSettings.password.errors.currentIncorrect';
}
