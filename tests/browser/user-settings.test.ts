// The page's user-settings operations with the real cloud client against the real service (no browser needed).
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import ws from 'ws';
import {
  getGraphSettings,
  getUserSettings,
  getUserSettingsWithDefaults,
  saveGraphSettings,
  updateUserSettings,
} from '../../web/frame/user-settings';
import { sql } from '../lib/cluster.mjs';
import { createUser, type TestUser } from './lib/users';

const db = inject('db');
let user: TestUser;
let client: SupabaseClient;

beforeEach(async () => {
  user = await createUser('settings');
  client = createClient(inject('baseUrl'), inject('anonKey'), {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    // Node 20 has no WebSocket of its own; the client wants one even when realtime is unused.
    realtime: { transport: ws as never },
  });
  const { error } = await client.auth.signInWithPassword({ email: user.email, password: user.password });
  expect(error).toBeNull();
});

const rows = () => sql(db, `select count(*) from public.user_settings where user_id = :'id'`, { id: user.id });

describe('user settings', () => {
  it('reads the defaults while no row exists', async () => {
    expect(await getUserSettings(client, user.id)).toBeNull();
    expect(await getUserSettingsWithDefaults(client, user.id)).toEqual({ lowStockThresholdKg: 5, notificationEnabled: true });
    expect(await getGraphSettings(client, user.id)).toBeNull();
  });

  it('upserts one row per user, answering the stored row and moving updated_at', async () => {
    const first = await updateUserSettings(client, user.id, { low_stock_threshold_kg: 12.5 }, new Date('2026-01-01T00:00:00Z'));
    expect(first).toMatchObject({ user_id: user.id, low_stock_threshold_kg: 12.5, notification_enabled: true });
    const second = await updateUserSettings(client, user.id, { notification_enabled: false }, new Date('2026-02-01T00:00:00Z'));
    expect(second).toMatchObject({ low_stock_threshold_kg: 12.5, notification_enabled: false });
    expect(second!.id).toBe(first!.id);
    expect(Date.parse(second!.updated_at!)).toBeGreaterThan(Date.parse(first!.updated_at!));
    expect(rows()).toBe('1');
    expect(await getUserSettingsWithDefaults(client, user.id)).toEqual({ lowStockThresholdKg: 12.5, notificationEnabled: false });
  });

  it('saves and reads graph settings, and reads a non-object as absent', async () => {
    const settings = { showEt: true, rorSmoothing: 3, colors: { bt: '#c0392b' } };
    expect(await saveGraphSettings(client, user.id, settings)).toBe(true);
    expect(await getGraphSettings(client, user.id)).toEqual(settings);
    sql(db, `update public.user_settings set graph_settings = '[1,2]' where user_id = :'id'`, { id: user.id });
    expect(await getGraphSettings(client, user.id)).toBeNull();
  });

  it('answers null when the service refuses the write', async () => {
    const other = await createUser('other');
    expect(await updateUserSettings(client, other.id, { low_stock_threshold_kg: 1 })).toBeNull();
    expect(sql(db, `select count(*) from public.user_settings where user_id = :'id'`, { id: other.id })).toBe('0');
  });
});
