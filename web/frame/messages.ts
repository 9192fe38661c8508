// The message catalogues of both locales and the lookup over them: keys are a namespace and a dotted path,
// placeholders are {name}, and link or line-break markup (<terms>…</terms>, <br></br>) is left to the screen.
import en from './messages/en.json';
import ko from './messages/ko.json';
import type { Locale } from './locale';

export type Catalog = { readonly [key: string]: string | Catalog };
export type MessageValues = Readonly<Record<string, string | number>>;

export const CATALOGS: Readonly<Record<Locale, Catalog>> = { ko, en };

export function lookup(catalog: Catalog, key: string): string | undefined {
  let node: string | Catalog | undefined = catalog;
  for (const part of key.split('.')) {
    if (node === undefined || typeof node === 'string') return undefined;
    node = node[part];
  }
  return typeof node === 'string' ? node : undefined;
}

// Catalogue texts write a quote as two ("''{name}''"); filled values are left as they are.
export function fillPlaceholders(text: string, values: MessageValues = {}): string {
  return text.replace(/''|\{(\w+)\}/g, (whole, name: string | undefined) =>
    name === undefined ? "'" : name in values ? String(values[name]) : whole,
  );
}

// A missing key shows the key itself, which the catalogue parity test keeps from ever reaching a user.
export function translate(locale: Locale, key: string, values?: MessageValues): string {
  const text = lookup(CATALOGS[locale], key);
  return text === undefined ? key : fillPlaceholders(text, values);
}

export function catalogKeys(catalog: Catalog, prefix = ''): string[] {
  return Object.entries(catalog).flatMap(([name, node]) =>
    typeof node === 'string' ? [`${prefix}${name}`] : catalogKeys(node, `${prefix}${name}.`),
  );
}

export type MarkupSegment = { tag: null; text: string } | { tag: string; text: string };

// "a <terms>b</terms> c" → [a ][terms: b][ c]; an empty pair such as <br></br> is a segment with empty text.
export function splitMarkup(text: string): MarkupSegment[] {
  const segments: MarkupSegment[] = [];
  const pattern = /<(\w+)>(.*?)<\/\1>/g;
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > last) segments.push({ tag: null, text: text.slice(last, match.index) });
    segments.push({ tag: match[1], text: match[2] });
    last = match.index + match[0].length;
  }
  if (last < text.length) segments.push({ tag: null, text: text.slice(last) });
  return segments;
}
