// A case-insensitive substring search over several columns as one `or` filter of the cloud's query language. Each
// value is double-quoted, so commas and parentheses stay text, and `%`, `_` and `\` are escaped for LIKE, so the
// search text matches only itself and cannot add filter terms.

export const likeEscaped = (text: string) => text.replace(/[\\%_]/g, (c) => `\\${c}`);
// Inside the quotes a backslash or quote is written with a backslash before it.
const quoted = (text: string) => `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;

export function containsAnyFilter(columns: readonly string[], text: string): string {
  const pattern = quoted(`%${likeEscaped(text)}%`);
  return columns.map((column) => `${column}.ilike.${pattern}`).join(',');
}
