import { describe, expect, it } from 'vitest';
import { FakeStorage } from '../../../frame/testing/fake-storage';
import { FAVORITES_KEY, initialViewerDark, readFavorites, toggleFavorite } from './viewer-storage';

const storageWith = (entries: Record<string, string>) => {
  const store = new FakeStorage();
  for (const [key, value] of Object.entries(entries)) store.setItem(key, value);
  return store;
};

describe('favourite logs', () => {
  it.each([
    ['absent', null, []],
    ['an array of ids', '["a","b"]', ['a', 'b']],
    ['not JSON', '{oops', []],
    ['an object', '{"a":1}', []],
    ['mixed entries', '["a",3,null,"b"]', ['a', 'b']],
  ])('reads %s', (_name, stored, expected) => {
    expect(readFavorites(storageWith(stored === null ? {} : { [FAVORITES_KEY]: stored }))).toEqual(expected);
  });

  it('adds an id once and removes it again, keeping the others', () => {
    const store = storageWith({ [FAVORITES_KEY]: '["other"]' });
    expect(toggleFavorite(store, 'log-1')).toBe(true);
    expect(store.json(FAVORITES_KEY)).toEqual(['other', 'log-1']);
    expect(toggleFavorite(store, 'log-1')).toBe(false);
    expect(store.json(FAVORITES_KEY)).toEqual(['other']);
  });

  it('starts a fresh list over an unreadable one', () => {
    const store = storageWith({ [FAVORITES_KEY]: 'garbage' });
    expect(toggleFavorite(store, 'log-1')).toBe(true);
    expect(store.json(FAVORITES_KEY)).toEqual(['log-1']);
  });
});

describe('the theme the viewer opens in', () => {
  it.each([
    [{ darkMode: 'true', theme: 'light' }, false, true],
    [{ darkMode: 'false', theme: 'dark' }, true, false],
    [{ theme: 'dark' }, false, true],
    [{ theme: 'light' }, true, false],
    [{ darkMode: 'maybe', theme: 'dark' }, false, true],
    [{}, true, true],
    [{ theme: 'sepia' }, false, false],
  ])('%j with the page dark=%s → dark=%s', (entries, pageDark, expected) => {
    expect(initialViewerDark(storageWith(entries as Record<string, string>), pageDark)).toBe(expected);
  });
});
