// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { runHeadGuards } from './head-guards';

class RefusingStorage {
  getItem(): string | null {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  }
  setItem(): void {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  }
  removeItem(): void {}
}

interface FakeWindow {
  localStorage?: Storage;
  sessionStorage?: Storage;
  matchMedia?: (query: string) => MediaQueryList;
  document: Document;
  location: { pathname: string };
  __clStorageFallback?: boolean;
}

function fakeWindow(options: { local?: 'ok' | 'refused' | 'throwing-getter'; path?: string; darkSystem?: boolean | null }) {
  const win = { document, location: { pathname: options.path ?? '/ko/login' } } as FakeWindow;
  const storage = () => window.localStorage;
  if (options.local === 'refused') Object.defineProperty(win, 'localStorage', { value: new RefusingStorage(), configurable: true });
  else if (options.local === 'throwing-getter')
    Object.defineProperty(win, 'localStorage', {
      get() {
        throw new DOMException('Access is denied for this document.', 'SecurityError');
      },
      configurable: true,
    });
  else Object.defineProperty(win, 'localStorage', { value: storage(), configurable: true });
  Object.defineProperty(win, 'sessionStorage', { value: window.sessionStorage, configurable: true });
  if (options.darkSystem !== null && options.darkSystem !== undefined) {
    win.matchMedia = (query: string) => ({ matches: query === '(prefers-color-scheme: dark)' && !!options.darkSystem }) as MediaQueryList;
  }
  return win;
}

const run = (win: FakeWindow) => runHeadGuards(win as unknown as Window);

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
  document.documentElement.lang = 'ko';
});

describe('storage probe', () => {
  it('leaves working storage alone and sets no flag', () => {
    const win = fakeWindow({ local: 'ok' });
    run(win);
    expect(win.__clStorageFallback).toBeUndefined();
    expect(win.localStorage).toBe(window.localStorage);
    expect(localStorage.getItem('__cl_probe__')).toBeNull();
  });

  it.each(['refused', 'throwing-getter'] as const)('replaces %s storage by a working in-memory one', (local) => {
    const win = fakeWindow({ local });
    run(win);
    expect(win.__clStorageFallback).toBe(true);
    const memory = win.localStorage!;
    memory.setItem('a', '1');
    memory.setItem('b', 2 as unknown as string);
    expect(memory.getItem('a')).toBe('1');
    expect(memory.getItem('b')).toBe('2');
    expect(memory.getItem('missing')).toBeNull();
    expect(memory.length).toBe(2);
    expect([memory.key(0), memory.key(1), memory.key(2)]).toEqual(['a', 'b', null]);
    memory.removeItem('a');
    expect(memory.length).toBe(1);
    memory.clear();
    expect(memory.length).toBe(0);
    expect(win.sessionStorage).toBe(window.sessionStorage);
  });

  it('sets the flag even when the replacement is refused', () => {
    const win = fakeWindow({ local: 'ok' });
    Object.defineProperty(win, 'localStorage', { value: new RefusingStorage(), configurable: false, writable: false });
    run(win);
    expect(win.__clStorageFallback).toBe(true);
    expect(win.localStorage).toBeInstanceOf(RefusingStorage);
  });
});

describe('media queries and theme before first paint', () => {
  it('installs a matchMedia that never matches when the browser has none', () => {
    const win = fakeWindow({ darkSystem: null });
    run(win);
    expect(win.matchMedia!('(prefers-color-scheme: dark)').matches).toBe(false);
    expect(win.matchMedia!('(max-width: 640px)').media).toBe('(max-width: 640px)');
  });

  it.each([
    ['true', false, true],
    ['true', null, true],
    ['false', true, false],
    [null, true, true],
    [null, false, false],
    [null, null, false],
  ])('darkMode %j with a dark system %j → dark %j', (stored, darkSystem, dark) => {
    if (stored !== null) localStorage.setItem('darkMode', stored);
    run(fakeWindow({ darkSystem }));
    expect(document.documentElement.classList.contains('dark')).toBe(dark);
  });

  it('follows the system when storage is blocked', () => {
    run(fakeWindow({ local: 'refused', darkSystem: true }));
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });

  it.each([
    ['/en/roasting', 'en'],
    ['/en', 'en'],
    ['/ko/mypage', 'ko'],
    ['/english', 'ko'],
    ['/', 'ko'],
  ])('the document language of %s is %s', (path, lang) => {
    document.documentElement.lang = 'ko';
    run(fakeWindow({ path }));
    expect(document.documentElement.lang).toBe(lang);
  });
});
