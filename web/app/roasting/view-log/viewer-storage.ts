// What the viewer keeps on the device: the favourite logs (an array of log ids under "favoriteRoastingLogs") and
// the theme the viewer opens in. Storage comes in as a parameter; the page passes the guarded local storage.
import type { KeyValueStore } from '../../../frame/storage';

export const FAVORITES_KEY = 'favoriteRoastingLogs';
// Holds "dark" or "light"; consulted only when "darkMode" is absent.
const THEME_KEY = 'theme';
const DARK_MODE_KEY = 'darkMode';

// A missing, unreadable or non-array value reads as no favourites; stray non-text entries are dropped.
export function readFavorites(store: KeyValueStore): string[] {
  try {
    const value: unknown = JSON.parse(store.getItem(FAVORITES_KEY) ?? '[]');
    return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

// Adds or removes the id and answers whether it is a favourite now.
export function toggleFavorite(store: KeyValueStore, id: string): boolean {
  const favorites = readFavorites(store);
  const adding = !favorites.includes(id);
  store.setItem(FAVORITES_KEY, JSON.stringify(adding ? [...favorites, id] : favorites.filter((f) => f !== id)));
  return adding;
}

// "darkMode" ("true"/"false") first, then "theme" ("dark"/"light"), else whatever the page shows now.
export function initialViewerDark(store: KeyValueStore, pageDark: boolean): boolean {
  const darkMode = store.getItem(DARK_MODE_KEY);
  if (darkMode === 'true' || darkMode === 'false') return darkMode === 'true';
  const theme = store.getItem(THEME_KEY);
  if (theme === 'dark' || theme === 'light') return theme === 'dark';
  return pageDark;
}
