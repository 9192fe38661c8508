// The user's rows of `roaster_machines` through the cloud client: load newest first, register, update, delete,
// each answering with the text the screens show. Logging a failed load is the caller's.
import type { PostgrestError, SupabaseClient } from '@supabase/supabase-js';
import type { MachineRow, MachineRowInput } from './machine-record';
import { MACHINE_REGISTERED_EVENT, type MachineTexts } from './machine-texts';
import { quickAddedText, type QuickAddRow } from './quick-add';

const TABLE = 'roaster_machines';

export type TrackFunnel = (event: string, params?: Record<string, unknown>) => unknown;

export type LoadResult = { ok: true; rows: MachineRow[] } | { ok: false; error: PostgrestError };
export type SaveResult = { ok: true; row: MachineRow; text: string } | { ok: false; text: string };
export type DeleteResult = { ok: true } | { ok: false; text: string };

const CHANNEL_SETTINGS = ['bt_settings', 'et_settings', 'air_settings', 'drum_settings', 'gas_settings'] as const;

// The settings columns are never null in the table; a row without settings leaves the column's empty default.
function writable(row: Partial<MachineRowInput>): Partial<MachineRowInput> {
  const copy = { ...row };
  for (const column of CHANNEL_SETTINGS) if (copy[column] === null) delete copy[column];
  return copy;
}

export async function loadMachines(client: SupabaseClient, userId: string): Promise<LoadResult> {
  const { data, error } = await client.from(TABLE).select('*').eq('user_id', userId).order('created_at', { ascending: false });
  return error ? { ok: false, error } : { ok: true, rows: (data ?? []) as MachineRow[] };
}

async function insertRow(client: SupabaseClient, userId: string, row: Partial<MachineRowInput>) {
  return client.from(TABLE).insert({ ...writable(row), user_id: userId }).select('*').single();
}

export interface RegisterContext {
  // Whether the user had no machine before this one.
  first: boolean;
  track: TrackFunnel;
  texts: MachineTexts;
}

// The machine dialog's insert.
export async function registerMachine(
  client: SupabaseClient,
  userId: string,
  row: MachineRowInput,
  context: RegisterContext,
): Promise<SaveResult> {
  const { data, error } = await insertRow(client, userId, row);
  if (error) return { ok: false, text: context.texts.registerFailed(error.message, error.code) };
  void context.track(MACHINE_REGISTERED_EVENT, { first: context.first });
  return { ok: true, row: data as MachineRow, text: context.texts.registered };
}

// The quick-add dialog's insert; the new machine becomes the selected one (the caller's part).
export async function quickAddMachine(
  client: SupabaseClient,
  userId: string,
  row: QuickAddRow,
  context: RegisterContext,
): Promise<SaveResult> {
  const { data, error } = await insertRow(client, userId, row);
  if (error) return { ok: false, text: context.texts.quickAddFailed(error.message, error.code) };
  void context.track(MACHINE_REGISTERED_EVENT, { first: context.first });
  return { ok: true, row: data as MachineRow, text: quickAddedText(context.texts, row.preset, row.name) };
}

// A row gone or not the user's comes back as the service's "no row" error, shown like any other failure.
export async function updateMachine(
  client: SupabaseClient,
  userId: string,
  id: string,
  row: MachineRowInput,
  texts: MachineTexts,
): Promise<SaveResult> {
  const { data, error } = await client.from(TABLE).update(writable(row)).eq('id', id).eq('user_id', userId).select('*').single();
  if (error) return { ok: false, text: texts.updateFailed(error.message, error.code) };
  return { ok: true, row: data as MachineRow, text: texts.updated };
}

export async function deleteMachine(
  client: SupabaseClient,
  userId: string,
  id: string,
  texts: MachineTexts,
): Promise<DeleteResult> {
  const { data, error } = await client.from(TABLE).delete().eq('id', id).eq('user_id', userId).select('id');
  if (error) return { ok: false, text: texts.deleteFailed(error.message, error.code) };
  return data && data.length > 0 ? { ok: true } : { ok: false, text: texts.deleteRefused };
}
