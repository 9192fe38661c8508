// Where signed-out users are sent and where they come back to: the return path built by loginHref, and the
// `next` values the sign-in and sign-up screens accept. Paths here are written without the locale.
import { stripLocale } from './locale';

export const SIGNED_IN_HOME = '/roasting';

const AUTH_PAGES = ['/login', '/signup', '/forgot-password'];

export function isAuthPage(pathWithoutLocale: string): boolean {
  const path = pathWithoutLocale.replace(/\/+$/, '') || '/';
  return AUTH_PAGES.includes(path);
}

// `currentPath` may carry the locale prefix and a query; the answer is the sign-in path to send the user to.
export function loginHref(currentPath: string): string {
  const path = stripLocale(currentPath);
  if (!path.startsWith('/') || path.startsWith('//') || isAuthPage(path.split(/[?#]/)[0])) return '/login';
  return `/login?next=${encodeURIComponent(path)}`;
}

// A `next` that would leave this site (protocol-relative "//host", or anything with a scheme) is refused.
export function acceptedNext(next: string | null | undefined): string | null {
  if (!next || !next.startsWith('/') || next.startsWith('//') || next.includes(':')) return null;
  return next;
}

export function afterSignInPath(next: string | null | undefined): string {
  return acceptedNext(next) ?? SIGNED_IN_HOME;
}
