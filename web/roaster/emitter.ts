// One kind of event and its listeners: `on` returns the unsubscribe; `emit` calls every listener on a copy of the
// set, so a listener may unsubscribe itself, and one listener's throw stops neither the others nor the emitter.
export interface Emitter<A extends unknown[]> {
  on(listener: (...args: A) => void): () => void;
  emit(...args: A): void;
}

export function createEmitter<A extends unknown[] = []>(): Emitter<A> {
  const listeners = new Set<(...args: A) => void>();
  return {
    on(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    emit(...args) {
      for (const listener of [...listeners]) {
        try {
          listener(...args);
        } catch {
          // A listener's failure is its own.
        }
      }
    },
  };
}
