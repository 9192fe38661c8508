// What the account page changes in the cloud: the nickname in its three places, follower counts, deleting the
// user's rows by scope, and deleting the account through the web service.
import type { SupabaseClient, User } from '@supabase/supabase-js';

export async function saveNickname(client: SupabaseClient, user: User, nickname: string): Promise<boolean> {
  const steps = [
    () => client.auth.updateUser({ data: { nickname } }),
    () => client.from('profiles').update({ full_name: nickname }).eq('id', user.id),
    () => client.from('user_profiles').upsert({ id: user.id, display_name: nickname }, { onConflict: 'id' }),
  ];
  for (const step of steps) {
    const { error } = await step();
    if (error) {
      console.warn('[mypage] nickname update failed:', error.message);
      return false;
    }
  }
  return true;
}

export function displayNickname(user: User): string {
  const meta = user.user_metadata ?? {};
  const pick = (value: unknown) => (typeof value === 'string' && value.trim() ? value : '');
  return pick(meta.nickname) || pick(meta.name);
}

export async function followCounts(client: SupabaseClient, userId: string): Promise<{ followers: number; following: number }> {
  const count = async (column: 'following_id' | 'follower_id') => {
    const { count: found, error } = await client
      .from('user_follows')
      .select('follower_id', { count: 'exact', head: true })
      .eq(column, userId);
    return error ? 0 : (found ?? 0);
  };
  const [followers, following] = await Promise.all([count('following_id'), count('follower_id')]);
  return { followers, following };
}

export type DeleteScope = 'logs' | 'beans' | 'all';

const alert = (name: string) => `mypage.deleteDataModal.alert.${name}`;

// Table order matters: ledger rows before the lots they point at, and so on.
const LOG_TABLES: [string, string][] = [['roasting_logs', alert('logsFailed')]];
const BEAN_TABLES: [string, string][] = [
  ['green_bean_transactions', alert('greenBeanTransactionsFailed')],
  ['green_bean_lots', alert('greenBeanLotsFailed')],
  ['stock_transactions', alert('stockTransactionsFailed')],
  ['beans', alert('beansFailed')],
  ['coffees', alert('coffeesFailed')],
];
const OTHER_TABLES = [
  'cupping_sessions',
  'delivery_entries',
  'customers',
  'production_entries',
  'products',
  'blends',
  'roasting_templates',
  'roaster_machines',
];

export function deletionPlan(scope: DeleteScope): [table: string, failureKey: string][] {
  if (scope === 'logs') return LOG_TABLES;
  if (scope === 'beans') return BEAN_TABLES;
  // Deleting everything reports one general failure, whichever table refused.
  const tables = [...LOG_TABLES, ...BEAN_TABLES].map(([table]) => table).concat(OTHER_TABLES);
  return tables.map((table) => [table, alert('error')]);
}

// Answers null on success, else the catalogue key of the first failure (the rest is left untouched).
export async function deleteUserData(client: SupabaseClient, userId: string, scope: DeleteScope): Promise<string | null> {
  for (const [table, failure] of deletionPlan(scope)) {
    const { error } = await client.from(table).delete().eq('user_id', userId);
    if (error) {
      console.warn(`[mypage] deleting ${table} failed:`, error.message);
      return failure;
    }
  }
  return null;
}

export const DELETE_ACCOUNT_TIMEOUT_MS = 30_000;

export type AccountDeletion = { ok: true } | { ok: false; message: string | null; timedOut: boolean };

// DELETE /api/account/delete with a 30 s limit; `send` is authedFetch.
export async function requestAccountDeletion(
  send: (path: string, init: RequestInit) => Promise<Response>,
  timeoutMs = DELETE_ACCOUNT_TIMEOUT_MS,
): Promise<AccountDeletion> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    const response = await send('/api/account/delete', { method: 'DELETE', signal: abort.signal });
    if (response.ok) return { ok: true };
    const body = (await response.json().catch(() => null)) as { error?: unknown } | null;
    return { ok: false, message: typeof body?.error === 'string' ? body.error : null, timedOut: false };
  } catch {
    return { ok: false, message: null, timedOut: abort.signal.aborted };
  } finally {
    clearTimeout(timer);
  }
}
