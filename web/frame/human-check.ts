// The human check of the account forms (a Turnstile widget rendered with the configured site key). Without a
// site key there is no widget and nothing to wait for. With one, the form waits for a token; if none comes
// within 15 s, or the widget fails, the form may go on without it and offers a retry.

export interface TurnstileApi {
  render(container: HTMLElement, options: Record<string, unknown>): string | undefined;
  reset(widgetId?: string): void;
  remove(widgetId?: string): void;
}

export interface HumanCheckEnv {
  siteKey: string;
  loadScript(): void;
  api(): TurnstileApi | undefined;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface HumanCheckState {
  required: boolean;
  token: string | null;
  unavailable: boolean;
}

export const POLL_EVERY_MS = 150;
export const POLL_TIMES = 80;
export const TOKEN_WATCH_MS = 15_000;

export interface HumanCheck {
  mount(container: HTMLElement): void;
  unmount(): void;
  retry(): void;
  // After a failed submission: a used token is never sent twice.
  reset(): void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): HumanCheckState;
}

export function submitBlocked(state: HumanCheckState): boolean {
  return state.required && state.token === null && !state.unavailable;
}

export function createHumanCheck(env: HumanCheckEnv): HumanCheck {
  let state: HumanCheckState = { required: env.siteKey !== '', token: null, unavailable: false };
  const listeners = new Set<() => void>();
  let container: HTMLElement | null = null;
  let widgetId: string | undefined;
  let pollTimer: unknown = null;
  let watchTimer: unknown = null;

  const set = (next: Partial<HumanCheckState>) => {
    state = { ...state, ...next };
    listeners.forEach((listener) => listener());
  };
  const stopTimers = () => {
    env.clearTimeout(pollTimer);
    env.clearTimeout(watchTimer);
    pollTimer = watchTimer = null;
  };
  const giveUp = () => {
    stopTimers();
    set({ unavailable: true, token: null });
  };
  const watch = () => {
    env.clearTimeout(watchTimer);
    watchTimer = env.setTimeout(() => {
      if (state.token === null) giveUp();
    }, TOKEN_WATCH_MS);
  };

  const render = (api: TurnstileApi) => {
    if (!container) return;
    widgetId = api.render(container, {
      sitekey: env.siteKey,
      callback: (token: string) => {
        env.clearTimeout(watchTimer);
        set({ token, unavailable: false });
      },
      'expired-callback': () => {
        set({ token: null });
        watch();
      },
      'error-callback': giveUp,
    });
  };

  const poll = (left: number) => {
    const api = env.api();
    if (api) return render(api);
    if (left <= 0) return giveUp();
    pollTimer = env.setTimeout(() => poll(left - 1), POLL_EVERY_MS);
  };

  const start = () => {
    env.loadScript();
    watch();
    poll(POLL_TIMES);
  };

  const removeWidget = () => {
    if (widgetId !== undefined) env.api()?.remove(widgetId);
    widgetId = undefined;
  };

  return {
    mount(element) {
      container = element;
      if (state.required) start();
    },
    unmount() {
      stopTimers();
      removeWidget();
      container = null;
    },
    retry() {
      if (!state.required) return;
      stopTimers();
      removeWidget();
      set({ token: null, unavailable: false });
      start();
    },
    reset() {
      if (!state.required || state.token === null) return;
      if (widgetId !== undefined) env.api()?.reset(widgetId);
      set({ token: null });
      watch();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => state,
  };
}
