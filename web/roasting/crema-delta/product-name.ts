// Reduces a roast log's name to the product it roasts, so "2024-05-01 Ethiopia Guji 1.2kg #3" and
// "Ethiopia Guji (2)" count as the same coffee. Weight memory of the live screen uses it too.

const WEIGHT_TOKEN = /\d+(?:\.\d+)?\s*(?:kg|g|k)(?!\p{L})/giu;
const BATCH_OR_LOT_WORD = /\b(?:batch|lot)\b/gi;
const LEADING_DATE = /^\d{4}[-_.]\d{1,2}[-_.]\d{1,2}[-_.\s]*/u;
const TRAILING_GROUP = /\s*(?:\([^()]*\)|（[^（）]*）)\s*$/u;

// Each pass strips these from the end, in this order.
const TRAILING_NOISE: readonly RegExp[] = [
  /[\s_-]*(?:배치|batch|lot|로트)\s*#?\s*\d+$/iu,
  /#\d+$/u,
  /\s-\s*\d+$/u,
  /\s\d+(?:\.\d+)?(?:kg|k|g)?$/iu,
  /(?<=\p{L})\d+(?:\.\d+)?(?:kg|k|g)$/iu,
];

export function normalizeProductName(name: unknown): string {
  let text = String(name ?? '').normalize('NFC').trim();
  const withoutWeights = text.replace(WEIGHT_TOKEN, '').replace(BATCH_OR_LOT_WORD, '');
  if (!/\p{L}/u.test(withoutWeights)) return '';
  text = text.replace(LEADING_DATE, '').replace(TRAILING_GROUP, '');
  for (let pass = 0; pass < 4; pass++) {
    const before = text;
    for (const pattern of TRAILING_NOISE) text = text.replace(pattern, '');
    if (text === before) break;
  }
  return text
    .replace(/[\s_\-#·.,]+$/u, '')
    .replace(/\s+/gu, ' ')
    .trim();
}
