// Locale of a page, taken from the first path segment; the root path picks by the browser's language.
export type Locale = 'ko' | 'en';
export const LOCALES: readonly Locale[] = ['ko', 'en'];

export function localeFromPath(pathname: string): Locale | null {
  const first = pathname.split('/').filter(Boolean)[0];
  return LOCALES.find((l) => l === first) ?? null;
}

export function localeFromLanguages(languages: readonly string[]): Locale {
  return languages.some((lang) => lang.toLowerCase().startsWith('ko')) ? 'ko' : 'en';
}

// The path inside the locale: "/ko/mypage" → "/mypage", "/ko" → "/". A path without a locale is returned as is.
export function stripLocale(pathname: string): string {
  if (!localeFromPath(pathname)) return pathname;
  const rest = pathname.replace(/^\/[^/]+/, '');
  return rest === '' ? '/' : rest;
}

// A link written without the locale, placed in `locale`: ("en", "/mypage?x=1") → "/en/mypage?x=1".
export function localizedPath(locale: Locale, path: string): string {
  if (path === '/' || path === '') return `/${locale}`;
  return `/${locale}${path.startsWith('/') ? path : `/${path}`}`;
}

// The same route in the other locale, keeping everything after the locale segment.
export function switchLocalePath(pathname: string, to: Locale): string {
  const rest = stripLocale(pathname);
  return localizedPath(to, rest);
}

// Pages opened from a mail carry their language in the query (`lang` or `locale`); else the browser's decides.
export function localeFromQuery(search: string, languages: readonly string[]): Locale {
  const params = new URLSearchParams(search);
  const asked = params.get('lang') ?? params.get('locale');
  if (asked !== null) return asked.toLowerCase().startsWith('ko') ? 'ko' : 'en';
  return localeFromLanguages(languages);
}
