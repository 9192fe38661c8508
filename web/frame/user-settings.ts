// The user's settings row (`user_settings`, at most one per user): read with defaults, written by upsert on
// user_id with a fresh updated_at, and the chart settings kept in graph_settings.
import type { SupabaseClient } from '@supabase/supabase-js';
import { DEFAULT_THRESHOLD_KG } from './account-rules';

export interface UserSettings {
  id?: string;
  user_id: string;
  low_stock_threshold_kg: number;
  notification_enabled: boolean;
  graph_settings: Record<string, unknown> | null;
  created_at?: string;
  updated_at?: string;
}

export type UserSettingsPatch = Partial<Pick<UserSettings, 'low_stock_threshold_kg' | 'notification_enabled' | 'graph_settings'>>;

export async function getUserSettings(client: SupabaseClient, userId: string): Promise<UserSettings | null> {
  const { data, error } = await client.from('user_settings').select('*').eq('user_id', userId).maybeSingle();
  if (error) {
    console.warn('[userSettings] read failed:', error.message);
    return null;
  }
  return data as UserSettings | null;
}

export async function getUserSettingsWithDefaults(
  client: SupabaseClient,
  userId: string,
): Promise<{ lowStockThresholdKg: number; notificationEnabled: boolean }> {
  const row = await getUserSettings(client, userId);
  const threshold = Number(row?.low_stock_threshold_kg);
  return {
    lowStockThresholdKg: row?.low_stock_threshold_kg === null || row?.low_stock_threshold_kg === undefined || !Number.isFinite(threshold)
      ? DEFAULT_THRESHOLD_KG
      : threshold,
    notificationEnabled: typeof row?.notification_enabled === 'boolean' ? row.notification_enabled : true,
  };
}

export async function updateUserSettings(
  client: SupabaseClient,
  userId: string,
  patch: UserSettingsPatch,
  now: Date = new Date(),
): Promise<UserSettings | null> {
  const { data, error } = await client
    .from('user_settings')
    .upsert({ ...patch, user_id: userId, updated_at: now.toISOString() }, { onConflict: 'user_id' })
    .select()
    .single();
  if (error) {
    console.warn('[userSettings] save failed:', error.message);
    return null;
  }
  return data as UserSettings;
}

export async function getGraphSettings(client: SupabaseClient, userId: string): Promise<Record<string, unknown> | null> {
  const row = await getUserSettings(client, userId);
  const value = row?.graph_settings;
  return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
}

export async function saveGraphSettings(client: SupabaseClient, userId: string, settings: Record<string, unknown>): Promise<boolean> {
  return (await updateUserSettings(client, userId, { graph_settings: settings })) !== null;
}
