import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHumanCheck, submitBlocked, type TurnstileApi } from './human-check';

// The widget service cannot be reached here: this stand-in behaves like the widget, late or broken on request.
class FakeTurnstile implements TurnstileApi {
  widgets = new Map<string, Record<string, (arg?: string) => void>>();
  resets: string[] = [];
  private next = 1;
  render(_container: HTMLElement, options: Record<string, unknown>) {
    const id = `w${this.next++}`;
    this.widgets.set(id, options as Record<string, (arg?: string) => void>);
    return id;
  }
  reset(id: string) {
    this.resets.push(id);
  }
  remove(id: string) {
    this.widgets.delete(id);
  }
  fire(event: 'callback' | 'expired-callback' | 'error-callback', token?: string) {
    const [last] = [...this.widgets.values()].slice(-1);
    last[event](token);
  }
}

let api: FakeTurnstile | undefined;
let loads = 0;
const container = {} as HTMLElement;

function check(siteKey = 'site-key') {
  return createHumanCheck({
    siteKey,
    loadScript: () => void loads++,
    api: () => api,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as number),
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  api = undefined;
  loads = 0;
});
afterEach(() => vi.useRealTimers());

describe('human check', () => {
  it('is not required without a site key: no script, submit enabled', () => {
    const human = check('');
    human.mount(container);
    expect(loads).toBe(0);
    expect(submitBlocked(human.getSnapshot())).toBe(false);
  });

  it('blocks submit until the widget gives a token', () => {
    const human = check();
    human.mount(container);
    expect(submitBlocked(human.getSnapshot())).toBe(true);
    api = new FakeTurnstile();
    vi.advanceTimersByTime(150);
    api.fire('callback', 'tok-1');
    expect(human.getSnapshot()).toMatchObject({ token: 'tok-1', unavailable: false });
    expect(submitBlocked(human.getSnapshot())).toBe(false);
    vi.advanceTimersByTime(60_000);
    expect(human.getSnapshot().unavailable).toBe(false);
  });

  it('gives up after 15 s without a token and lets the form go on', () => {
    const human = check();
    human.mount(container);
    api = new FakeTurnstile();
    vi.advanceTimersByTime(14_999);
    expect(human.getSnapshot().unavailable).toBe(false);
    vi.advanceTimersByTime(1);
    expect(human.getSnapshot().unavailable).toBe(true);
    expect(submitBlocked(human.getSnapshot())).toBe(false);
  });

  it('gives up when the script never provides the widget', () => {
    const human = check();
    human.mount(container);
    vi.advanceTimersByTime(150 * 80);
    expect(human.getSnapshot().unavailable).toBe(true);
  });

  it('gives up on a widget error, and a retry recreates the widget', () => {
    api = new FakeTurnstile();
    const human = check();
    human.mount(container);
    api.fire('error-callback');
    expect(human.getSnapshot().unavailable).toBe(true);
    human.retry();
    expect(human.getSnapshot().unavailable).toBe(false);
    expect(loads).toBe(2);
    expect([...api.widgets.keys()]).toEqual(['w2']);
    api.fire('callback', 'tok-2');
    expect(human.getSnapshot().token).toBe('tok-2');
  });

  it('drops an expired token and watches again for 15 s', () => {
    api = new FakeTurnstile();
    const human = check();
    human.mount(container);
    api.fire('callback', 'tok-1');
    vi.advanceTimersByTime(100_000);
    api.fire('expired-callback');
    expect(human.getSnapshot().token).toBeNull();
    expect(submitBlocked(human.getSnapshot())).toBe(true);
    vi.advanceTimersByTime(15_000);
    expect(human.getSnapshot().unavailable).toBe(true);
  });

  it('resets the widget and clears the token after a failed submission', () => {
    api = new FakeTurnstile();
    const human = check();
    human.mount(container);
    api.fire('callback', 'tok-1');
    human.reset();
    expect(api.resets).toEqual(['w1']);
    expect(human.getSnapshot().token).toBeNull();
  });
});
