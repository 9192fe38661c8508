// React adapter over the machine list: one list per signed-in user, loaded when the user is known.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { createMachineList, type MachineList, type MachineListSnapshot } from './machine-list';
import { loadMachines } from './machine-store';

export function useMachines(client: SupabaseClient, userId: string | null): [MachineList, MachineListSnapshot] {
  const list = useMemo(
    () =>
      createMachineList({
        load: () => loadMachines(client, userId ?? ''),
        logLoadError: (message) => console.warn('[machines] load failed:', message),
      }),
    [client, userId],
  );
  useEffect(() => {
    if (userId) void list.reload();
  }, [list, userId]);
  return [list, useSyncExternalStore(list.subscribe, list.getSnapshot)];
}
