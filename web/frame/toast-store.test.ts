import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createToastStore, type ToastType } from './toast-store';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const newStore = () => createToastStore({ setTimeout, clearTimeout: (h) => clearTimeout(h as number) });
const messages = (store: ReturnType<typeof newStore>) => store.getSnapshot().map((t) => `${t.type}:${t.message}`);

describe('toast lifetimes', () => {
  it.each<[keyof ReturnType<typeof newStore>, ToastType, number]>([
    ['showSuccess', 'success', 3000],
    ['showError', 'error', 5000],
    ['showWarning', 'warning', 4000],
    ['showInfo', 'info', 3000],
  ])('%s lasts %d ms', (show, type, ms) => {
    const store = newStore();
    (store[show] as (m: string) => void)('saved');
    expect(messages(store)).toEqual([`${type}:saved`]);
    vi.advanceTimersByTime(ms - 1);
    expect(store.getSnapshot()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(store.getSnapshot()).toHaveLength(0);
  });

  it('takes an explicit duration, and zero or less keeps the toast until dismissed', () => {
    const store = newStore();
    store.showError('short', 100);
    store.showError('sticky', 0);
    store.showInfo('sticky too', -1);
    vi.advanceTimersByTime(60_000);
    expect(messages(store)).toEqual(['error:sticky', 'info:sticky too']);
    store.dismiss(store.getSnapshot()[0].id);
    expect(messages(store)).toEqual(['info:sticky too']);
  });
});

describe('de-duplication', () => {
  it('does not stack a second identical toast while the first shows, but shows it again later', () => {
    const store = newStore();
    store.showError('network down');
    vi.advanceTimersByTime(2000);
    store.showError('network down');
    expect(messages(store)).toEqual(['error:network down']);
    // The first one's own timer still ends it: the duplicate did not extend or replace it.
    vi.advanceTimersByTime(3000);
    expect(store.getSnapshot()).toHaveLength(0);
    store.showError('network down');
    expect(messages(store)).toEqual(['error:network down']);
  });

  it('stacks the same message of another type, and other messages, in order', () => {
    const store = newStore();
    store.showError('x');
    store.showWarning('x');
    store.showError('y');
    expect(messages(store)).toEqual(['error:x', 'warning:x', 'error:y']);
  });

  it('tells subscribers about every change and not about refused duplicates', () => {
    const store = newStore();
    const listener = vi.fn();
    const stop = store.subscribe(listener);
    store.showInfo('a');
    store.showInfo('a');
    store.dismiss(999);
    expect(listener).toHaveBeenCalledTimes(1);
    stop();
    store.showInfo('b');
    expect(listener).toHaveBeenCalledTimes(1);
  });
});
