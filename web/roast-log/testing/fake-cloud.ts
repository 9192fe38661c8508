// A stand-in for the cloud client's procedure calls and id look-ups, for the operations' own tests; the real
// cloud is exercised by tests/protocol/roast-save-path.test.ts.
import type { SupabaseClient } from '@supabase/supabase-js';

export type Answer = { data: unknown; error: { message: string; code?: string } | null };

export interface FakeCloud {
  client: SupabaseClient;
  calls: { name: string; args: Record<string, unknown> }[];
  // Rows inserted, by table; each gets the id "<table>-<n>" and can be looked up afterwards.
  inserted: Record<string, Record<string, unknown>[]>;
}

// `rows` lists the ids each table holds; `procedure` answers every rpc call.
export function fakeCloud(
  procedure: (name: string, args: Record<string, unknown>) => Answer | Promise<Answer>,
  rows: Record<string, string[]> = {},
): FakeCloud {
  const calls: FakeCloud['calls'] = [];
  const inserted: FakeCloud['inserted'] = {};
  const lookUp = (table: string) => ({
    insert: (row: Record<string, unknown>) => ({
      select: () => ({
        single: async (): Promise<Answer> => {
          const list = (inserted[table] ??= []);
          list.push(row);
          const id = `${table}-${list.length}`;
          (rows[table] ??= []).push(id);
          return { data: { id }, error: null };
        },
      }),
    }),
    select: () => ({
      eq: (_column: string, id: string) => ({
        maybeSingle: async (): Promise<Answer> => ({ data: rows[table]?.includes(id) ? { id } : null, error: null }),
      }),
    }),
  });
  const client = {
    rpc: async (name: string, args: Record<string, unknown>) => {
      calls.push({ name, args });
      return procedure(name, args);
    },
    from: lookUp,
  };
  return { client: client as unknown as SupabaseClient, calls, inserted };
}
