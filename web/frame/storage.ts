// Guarded access to the browser's local and session storage: a blocked or missing storage reads as absent and
// writes are dropped, so no screen ever breaks on storage. Every page-side storage access goes through here.

type Area = 'localStorage' | 'sessionStorage';

function area(name: Area): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window[name];
  } catch {
    return null;
  }
}

function read(name: Area, key: string): string | null {
  try {
    return area(name)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(name: Area, key: string, value: string): void {
  try {
    area(name)?.setItem(key, value);
  } catch {
    // A full or refused storage only costs this value.
  }
}

function remove(name: Area, key: string): void {
  try {
    area(name)?.removeItem(key);
  } catch {
    // Nothing stored means nothing to remove.
  }
}

export const readLocal = (key: string) => read('localStorage', key);
export const writeLocal = (key: string, value: string) => write('localStorage', key, value);
export const removeLocal = (key: string) => remove('localStorage', key);
export const readSession = (key: string) => read('sessionStorage', key);
export const writeSession = (key: string, value: string) => write('sessionStorage', key, value);
export const removeSession = (key: string) => remove('sessionStorage', key);

// The storage-shaped view the cloud client and other services take as a dependency.
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export const guardedLocalStorage: KeyValueStore = { getItem: readLocal, setItem: writeLocal, removeItem: removeLocal };

export function storageFallbackActive(): boolean {
  return typeof window !== 'undefined' && (window as { __clStorageFallback?: boolean }).__clStorageFallback === true;
}
