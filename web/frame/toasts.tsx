// Toasts on every page: one store per page, shown stacked at the bottom; click, Enter or Space dismisses one.
import { createContext, useContext, useState, useSyncExternalStore, type KeyboardEvent, type ReactNode } from 'react';
import { createToastStore, type ToastStore } from './toast-store';

const ToastContext = createContext<ToastStore | null>(null);

const windowTimers = {
  setTimeout: (run: () => void, ms: number) => window.setTimeout(run, ms),
  clearTimeout: (handle: unknown) => window.clearTimeout(handle as number),
};

export function ToastProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => createToastStore(windowTimers));
  return (
    <ToastContext.Provider value={store}>
      {children}
      <ToastStack store={store} />
    </ToastContext.Provider>
  );
}

export function useToast(): Omit<ToastStore, 'subscribe' | 'getSnapshot'> {
  const store = useContext(ToastContext);
  if (!store) throw new Error('useToast outside ToastProvider');
  return store;
}

function ToastStack({ store }: { store: ToastStore }) {
  const toasts = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const onKey = (id: number) => (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      store.dismiss(id);
    }
  };
  return (
    <div className="toast-stack" aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          className={`toast toast--${toast.type}`}
          role={toast.type === 'error' ? 'alert' : 'status'}
          tabIndex={0}
          onClick={() => store.dismiss(toast.id)}
          onKeyDown={onKey(toast.id)}
        >
          {toast.message}
        </div>
      ))}
    </div>
  );
}
