// Finds the past roasts a live roast is compared with (same machine; same product and size when there are
// enough of them), builds the profile from them once, and caches it under a key that changes whenever any of
// the chosen logs does. Reading the logs is injected; the default reads through the page's cloud client.
import type { SupabaseClient } from '@supabase/supabase-js';
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';
import { batchTier } from './batch-tier';
import { normalizeProductName } from './product-name';
import {
  buildProfile,
  firstCrackTempStat,
  type CremaDeltaProfile,
  type FirstCrackTempStat,
  type ProfileLogRow,
} from './profile';

export type ProfileTier = 'product' | 'machine' | 'size';

export interface ProfileRequest {
  logName: string;
  machineName: string | null;
  machineId: string | null;
  chargeWeightG: number | null;
  userId: string;
}

export interface ProfileFetchState {
  profile: CremaDeltaProfile | null;
  fcTemp: FirstCrackTempStat | null;
  loading: boolean;
  tier: ProfileTier | null;
  have: number;
  need: number;
  product: string | null;
}

export interface RoastLogLoader {
  // Newest first: id, log_name, created_at, updated_at, machine, input_amount.
  recentLogs(userId: string, limit: number): Promise<ProfileLogRow[]>;
  // temperature_data and events of the given logs.
  curves(ids: readonly string[]): Promise<Array<Pick<ProfileLogRow, 'id' | 'temperature_data' | 'events'>>>;
  // Logs created at or after the instant.
  countSince(userId: string, since: Date): Promise<number>;
}

export const PROFILE_NEED = 3;
const RECENT_LIMIT = 300;
const PROFILE_LOGS = 40;
export const BAND_CACHE_PREFIX = 'cremaDeltaBand:';

export const emptyProfileState = (): ProfileFetchState => ({
  profile: null,
  fcTemp: null,
  loading: false,
  tier: null,
  have: 0,
  need: PROFILE_NEED,
  product: null,
});

export function requestKey(request: ProfileRequest): string {
  const machine = request.machineName || request.machineId || '';
  return [request.userId, normalizeProductName(request.logName), machine, batchTier(request.chargeWeightG)].join('|');
}

export function chooseTier(logs: readonly ProfileLogRow[], request: ProfileRequest) {
  const product = normalizeProductName(request.logName);
  const tier = batchTier(request.chargeWeightG);
  const onMachine = (machine: string | null | undefined) =>
    (!!request.machineName && machine === request.machineName) ||
    (!!request.machineId && machine === request.machineId);
  const sameMachine = logs.filter((l) => onMachine(l.machine));
  const sameSize = sameMachine.filter((l) => batchTier(toNumber(l.input_amount)) === tier);
  const sameProduct = product ? sameSize.filter((l) => normalizeProductName(l.log_name) === product) : [];
  const tiers: Array<[ProfileTier, ProfileLogRow[]]> = [
    ['product', sameProduct],
    ['machine', sameSize],
    ['size', sameMachine],
  ];
  const chosen = tiers.find(([, rows]) => rows.length >= PROFILE_NEED);
  return chosen ? { tier: chosen[0], logs: chosen[1], product } : { tier: null, logs: sameMachine, product };
}

const toNumber = (v: unknown) => (v === null || v === undefined || v === '' ? null : Number(v));

function latestChange(logs: readonly ProfileLogRow[]): number {
  let latest = -Infinity;
  for (const l of logs) latest = Math.max(latest, Date.parse(l.updated_at || l.created_at));
  return latest;
}

interface CachedBand {
  profile: CremaDeltaProfile;
  fcTemp: FirstCrackTempStat | null;
}

function readCache(store: KeyValueStore, key: string): CachedBand | null {
  try {
    const cached = JSON.parse(store.getItem(key) ?? 'null') as CachedBand | null;
    if (!cached?.profile) return null;
    const noise = cached.profile.noiseDeltaCpm;
    // JSON has no NaN: an unknown noise level comes back as null.
    return { ...cached, profile: { ...cached.profile, noiseDeltaCpm: typeof noise === 'number' ? noise : NaN } };
  } catch {
    return null;
  }
}

export async function fetchProfile(
  request: ProfileRequest,
  loader: RoastLogLoader,
  store: KeyValueStore = guardedLocalStorage,
): Promise<ProfileFetchState> {
  try {
    const recent = await loader.recentLogs(request.userId, RECENT_LIMIT);
    const { tier, logs, product } = chooseTier(recent, request);
    if (!tier) return { ...emptyProfileState(), have: logs.length, product: product || null };
    const chosen = logs.slice(0, PROFILE_LOGS);
    const key = requestKey(request);
    const cacheKey = `${BAND_CACHE_PREFIX}${key}|${tier}|${chosen[0].id}|${chosen.length}|${latestChange(chosen)}`;
    const state = { loading: false, tier, have: logs.length, need: PROFILE_NEED, product: product || null };
    const cached = readCache(store, cacheKey);
    if (cached) return { ...state, profile: cached.profile, fcTemp: cached.fcTemp };

    const curves = new Map((await loader.curves(chosen.map((l) => l.id))).map((c) => [c.id, c]));
    const full = chosen.map((l) => ({ ...l, ...curves.get(l.id) }));
    const fcTemp = firstCrackTempStat(full);
    const profile = buildProfile(full, {
      key,
      machine: request.machineName || 'unknown',
      batchBucket: batchTier(request.chargeWeightG),
      product: tier === 'product' ? product : null,
    });
    if (profile) {
      try {
        store.setItem(cacheKey, JSON.stringify({ profile, fcTemp }));
      } catch {
        // Without the cache the profile is simply rebuilt next time.
      }
    }
    return { ...state, profile, fcTemp };
  } catch {
    return emptyProfileState();
  }
}

// True when the user has no roast log since local midnight; null when that cannot be told.
export async function isFirstOfDay(
  loader: RoastLogLoader,
  userId: string,
  now: Date = new Date(),
): Promise<boolean | null> {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  try {
    return (await loader.countSince(userId, midnight)) === 0;
  } catch {
    return null;
  }
}

type Row = Record<string, unknown>;

export function cloudRoastLogLoader(client: SupabaseClient): RoastLogLoader {
  const logs = () => client.from('roasting_logs');
  return {
    async recentLogs(userId, limit) {
      const { data, error } = await logs()
        .select('id, log_name, created_at, updated_at, machine, input_amount')
        .eq('user_id', userId)
        .not('is_hidden', 'is', true)
        .order('created_at', { ascending: false })
        .limit(limit);
      if (error) throw new Error(error.message);
      return (data ?? []) as unknown as ProfileLogRow[];
    },
    async curves(ids) {
      if (ids.length === 0) return [];
      const { data, error } = await logs().select('id, temperature_data, events').in('id', [...ids]);
      if (error) throw new Error(error.message);
      const rows = (data ?? []) as Row[];
      return rows.map((r) => ({ id: String(r.id), temperature_data: r.temperature_data, events: r.events }));
    },
    async countSince(userId, since) {
      const { count, error } = await logs()
        .select('id', { count: 'exact', head: true })
        .eq('user_id', userId)
        .not('is_hidden', 'is', true)
        .gte('created_at', since.toISOString());
      if (error) throw new Error(error.message);
      return count ?? 0;
    },
  };
}

// The page's cloud client, loaded on first use so screens and tests that inject their own never load it.
export const pageRoastLogLoader: RoastLogLoader = {
  recentLogs: async (userId, limit) => (await cloudLoader()).recentLogs(userId, limit),
  curves: async (ids) => (await cloudLoader()).curves(ids),
  countSince: async (userId, since) => (await cloudLoader()).countSince(userId, since),
};

async function cloudLoader(): Promise<RoastLogLoader> {
  const { createClient } = await import('../../frame/cloud');
  return cloudRoastLogLoader(createClient());
}
