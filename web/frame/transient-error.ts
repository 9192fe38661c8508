// Which cloud sign-in failures are passing (the network, a busy server) rather than an answer about the user.

export interface AuthErrorLike {
  name?: string;
  status?: number;
  message?: string;
}

export function isTransientAuthError(error: AuthErrorLike | null | undefined): boolean {
  if (!error) return false;
  if (error.name === 'AuthRetryableFetchError') return true;
  if (error.status === 0 || (typeof error.status === 'number' && error.status >= 500)) return true;
  return /fetch|network|timeout|abort/i.test(error.message ?? '');
}
