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

// The same route in the other locale, keeping everything after the locale segment.
export function switchLocalePath(pathname: string, to: Locale): string {
  const rest = localeFromPath(pathname) ? pathname.replace(/^\/[^/]+/, '') : pathname;
  return `/${to}${rest === '/' ? '' : rest}`;
}
