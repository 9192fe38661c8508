// A stand-in for the cloud client's procedure calls and id look-ups, for the operations' own tests; the real
// cloud is exercised by tests/protocol/roast-save-path.test.ts.
import type { SupabaseClient } from '@supabase/supabase-js';

export type Answer = { data: unknown; error: { message: string; code?: string } | null };

export interface FakeCloud {
  client: SupabaseClient;
  calls: { name: string; args: Record<string, unknown> }[];
}

// `rows` lists the ids each table holds; `procedure` answers every rpc call.
export function fakeCloud(
  procedure: (name: string, args: Record<string, unknown>) => Answer | Promise<Answer>,
  rows: Record<string, string[]> = {},
): FakeCloud {
  const calls: FakeCloud['calls'] = [];
  const lookUp = (table: string) => ({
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
  return { client: client as unknown as SupabaseClient, calls };
}
