// Local calendar date as YYYY-MM-DD.
export function localDate(date: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// The formatting locale of every date and number on the page, taken from the document's language.
export function intlLocale(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): string {
  return doc?.documentElement.lang === 'en' ? 'en-US' : 'ko-KR';
}

// A short Korean/English pair for screens that carry their own texts: English under /en, Korean otherwise
// (also while the path is not known yet).
export function pickLocaleText(pathname: string | null | undefined, texts: { ko: string; en: string }): string {
  return pathname && (pathname === '/en' || pathname.startsWith('/en/')) ? texts.en : texts.ko;
}
