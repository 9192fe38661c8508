// The toasts of a page: typed messages with a lifetime, stacked in order, never two of the same message and type
// at once. Timers come in as a dependency so the lifetimes are testable without waiting.

export type ToastType = 'success' | 'error' | 'warning' | 'info';

export const TOAST_DURATIONS: Readonly<Record<ToastType, number>> = {
  success: 3000,
  error: 5000,
  warning: 4000,
  info: 3000,
};

export interface Toast {
  id: number;
  message: string;
  type: ToastType;
}

export interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface ToastStore {
  showToast(message: string, type?: ToastType, duration?: number): void;
  showSuccess(message: string, duration?: number): void;
  showError(message: string, duration?: number): void;
  showWarning(message: string, duration?: number): void;
  showInfo(message: string, duration?: number): void;
  dismiss(id: number): void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): readonly Toast[];
}

export function createToastStore(timers: Timers): ToastStore {
  let toasts: readonly Toast[] = [];
  let nextId = 1;
  const pending = new Map<number, unknown>();
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());

  function dismiss(id: number) {
    if (!toasts.some((toast) => toast.id === id)) return;
    timers.clearTimeout(pending.get(id));
    pending.delete(id);
    toasts = toasts.filter((toast) => toast.id !== id);
    changed();
  }

  function showToast(message: string, type: ToastType = 'info', duration?: number) {
    if (toasts.some((toast) => toast.message === message && toast.type === type)) return;
    const id = nextId++;
    toasts = [...toasts, { id, message, type }];
    const lifetime = duration ?? TOAST_DURATIONS[type];
    // Zero or less keeps the toast until it is dismissed by hand.
    if (lifetime > 0) pending.set(id, timers.setTimeout(() => dismiss(id), lifetime));
    changed();
  }

  return {
    showToast,
    showSuccess: (message, duration) => showToast(message, 'success', duration),
    showError: (message, duration) => showToast(message, 'error', duration),
    showWarning: (message, duration) => showToast(message, 'warning', duration),
    showInfo: (message, duration) => showToast(message, 'info', duration),
    dismiss,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => toasts,
  };
}
