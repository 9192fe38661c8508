// The user's machines as a screen holds them: loaded newest first, patched after a save or delete, and left as
// they were when a load fails. How rows are read and how a failure is logged come in as parameters.
import type { MachineRow } from './machine-record';
import type { LoadResult } from './machine-store';

export interface MachineListSnapshot {
  rows: readonly MachineRow[];
  loading: boolean;
}

export interface MachineListSource {
  load(): Promise<LoadResult>;
  logLoadError(message: string): void;
}

export interface MachineList {
  subscribe(listener: () => void): () => void;
  getSnapshot(): MachineListSnapshot;
  reload(): Promise<void>;
  added(row: MachineRow): void;
  updated(row: MachineRow): void;
  removed(id: string): void;
}

export function createMachineList(source: MachineListSource): MachineList {
  const listeners = new Set<() => void>();
  let snapshot: MachineListSnapshot = { rows: [], loading: false };
  // Only the latest load may land; an older one finishing late would bring back stale rows.
  let generation = 0;

  const set = (next: Partial<MachineListSnapshot>) => {
    snapshot = { ...snapshot, ...next };
    listeners.forEach((listener) => listener());
  };

  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => snapshot,
    async reload() {
      const mine = ++generation;
      set({ loading: true });
      const result = await source.load();
      if (mine !== generation) return;
      if (result.ok) set({ rows: result.rows, loading: false });
      else {
        source.logLoadError(result.error.message);
        set({ loading: false });
      }
    },
    added: (row) => set({ rows: [row, ...snapshot.rows.filter((r) => r.id !== row.id)] }),
    updated: (row) => set({ rows: snapshot.rows.map((r) => (r.id === row.id ? row : r)) }),
    removed: (id) => set({ rows: snapshot.rows.filter((r) => r.id !== id) }),
  };
}
