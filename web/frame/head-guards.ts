// Guards that run in the head of every page, before any page script: storage that refuses access is replaced by
// an in-memory one (and the page is told so through __clStorageFallback), a missing matchMedia is stubbed, the
// theme class is set before first paint, and the document language follows the path.
// The build inlines this file into index.html, so it must stay self-contained: no imports, no outside names.

export function runHeadGuards(win: Window): void {
  const flags = win as unknown as { __clStorageFallback?: boolean };

  function memoryStorage(): Storage {
    const items = new Map<string, string>();
    return {
      getItem: (key: string) => {
        const value = items.get(String(key));
        return value === undefined ? null : value;
      },
      setItem: (key: string, value: string) => {
        items.set(String(key), String(value));
      },
      removeItem: (key: string) => {
        items.delete(String(key));
      },
      clear: () => items.clear(),
      key: (index: number) => {
        const key = Array.from(items.keys())[index];
        return key === undefined ? null : key;
      },
      get length() {
        return items.size;
      },
    };
  }

  const areas = ['localStorage', 'sessionStorage'] as const;
  for (const name of areas) {
    try {
      const storage = win[name];
      storage.setItem('__cl_probe__', '1');
      storage.removeItem('__cl_probe__');
    } catch {
      flags.__clStorageFallback = true;
      try {
        Object.defineProperty(win, name, { value: memoryStorage(), configurable: true });
      } catch {
        // The notice still shows; guarded reads treat the storage as absent.
      }
    }
  }

  if (typeof win.matchMedia !== 'function') {
    win.matchMedia = (query: string) =>
      ({
        matches: false,
        media: query,
        onchange: null,
        addListener() {},
        removeListener() {},
        addEventListener() {},
        removeEventListener() {},
        dispatchEvent: () => false,
      }) as MediaQueryList;
  }

  const root = win.document.documentElement;
  let darkMode: string | null = null;
  try {
    darkMode = win.localStorage.getItem('darkMode');
  } catch {
    darkMode = null;
  }
  if (darkMode === 'true' || (darkMode === null && win.matchMedia('(prefers-color-scheme: dark)').matches)) {
    root.classList.add('dark');
  }
  if (/^\/(en|ko)(\/|$)/.test(win.location.pathname)) root.lang = win.location.pathname.slice(1, 3);
}
