// The machine records against the real cloud: what the dialogs save is what the screens load and connect
// with, deletes and updates of rows gone or not one's own are refused with the service's answer, and another
// user's machines stay invisible.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import { machineFromRow, type MachineRow, type MachineRowInput } from '../../web/machines/machine-record';
import {
  deleteMachine,
  loadMachines,
  quickAddMachine,
  registerMachine,
  updateMachine,
} from '../../web/machines/machine-store';
import { machineTexts } from '../../web/machines/machine-texts';
import { pollConfigFromMachine } from '../../web/machines/poll-config';
import { quickAddRow } from '../../web/machines/quick-add';
import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;
let a: SupabaseClient;
let b: SupabaseClient;

beforeAll(async () => {
  gw = await startGateway();
  a = gw.client(gw.userToken(USER_A));
  b = gw.client(gw.userToken(USER_B));
});

afterAll(async () => {
  await gw?.stop();
});

const events: Array<[string, unknown]> = [];
const track = (event: string, params?: Record<string, unknown>) => events.push([event, params]);
const texts = machineTexts('ko');

function catalogRow(brand: string, model: string, name: string): MachineRowInput {
  return rowFromForm({ ...chooseModel(chooseBrand(newMachineForm(), brand), brand, model), name, serialPort: 'COM5' });
}

async function loaded(client: SupabaseClient, userId: string): Promise<MachineRow[]> {
  const result = await loadMachines(client, userId);
  if (!result.ok) throw new Error(result.error.message);
  return result.rows;
}

async function register(row: MachineRowInput, first: boolean): Promise<MachineRow> {
  const result = await registerMachine(a, USER_A, row, { first, track, texts });
  if (!result.ok) throw new Error(result.text);
  expect(result.text).toBe('로스터 머신이 등록되었습니다.');
  return result.row;
}

describe('machines in the cloud', () => {
  it('reads a saved machine back with the values it was saved with, newest first', async () => {
    const besca = catalogRow('Besca', 'Bee', 'Besca');
    const dongyi = catalogRow('Dongyi', 'BR', 'Dongyi');
    const saved = await register(besca, true);
    await register(dongyi, false);
    expect(events.splice(0)).toEqual([['roaster_machine_registered', { first: true }], ['roaster_machine_registered', { first: false }]]);

    const rows = await loaded(a, USER_A);
    expect(rows.map((r) => r.name)).toEqual(['Dongyi', 'Besca']);
    const back = rows.find((r) => r.id === saved.id)!;
    expect(back).toMatchObject(besca);
    expect(back.user_id).toBe(USER_A);

    // Register 0 and the ×0.1 / ×1 rows survive the trip to the poll plan.
    expect(pollConfigFromMachine(back).bt).toMatchObject({ address: 0, scaleFactor: 0.1, functionCode: 4 });
    const float = rows.find((r) => r.name === 'Dongyi')!;
    expect([float.bt_settings?.decimals, pollConfigFromMachine(float).bt?.scaleFactor, pollConfigFromMachine(float).bt?.dataType])
      .toEqual([0, 1, 'float']);
  });

  it('stores a quick-add simulation machine without channel settings', async () => {
    const result = await quickAddMachine(a, USER_A, quickAddRow({ name: 'Sim', preset: 'simulation' }), { first: false, track, texts });
    if (!result.ok) throw new Error(result.text);
    expect(result.text).toBe("'Sim' 로스터가 등록됐어요. 지금 바로 로스팅을 시작해보세요.");
    expect(events.splice(0)).toEqual([['roaster_machine_registered', { first: false }]]);
    const machine = machineFromRow(result.row);
    expect([machine.preset, machine.channels.bt.enabled, machine.channels.gas.enabled, result.row.bt_settings]).toEqual(['simulation', true, false, {}]);
  });

  it('reports a refused insert with the service message and code', async () => {
    const bad = { ...catalogRow('Besca', 'Bee', 'Bad'), temp_unit: 'K' as 'C' };
    const result = await registerMachine(a, USER_A, bad, { first: false, track, texts });
    expect(result.ok).toBe(false);
    expect(!result.ok && result.text).toMatch(/^로스터 머신 등록에 실패했습니다: .+ \[23514\]$/);
    expect(events).toEqual([]);
  });

  it('updates a machine in place', async () => {
    const row = await register(catalogRow('Besca', 'Bee', 'Before'), false);
    events.splice(0);
    const changed = { ...catalogRow('Besca', 'Bee', 'After'), baud_rate: 19200 };
    const result = await updateMachine(a, USER_A, row.id, changed, texts);
    expect(result).toMatchObject({ ok: true, text: '로스터 머신이 수정되었습니다.', row: { id: row.id, name: 'After', baud_rate: 19200 } });
    expect((await loaded(a, USER_A)).find((r) => r.id === row.id)).toMatchObject({ name: 'After', baud_rate: 19200 });
  });

  it('refuses to delete a machine another session already deleted, and leaves the list as it was', async () => {
    const row = await register(catalogRow('Besca', 'Bee', 'Gone'), false);
    events.splice(0);
    expect(await deleteMachine(a, USER_A, row.id, texts)).toEqual({ ok: true });
    const before = await loaded(a, USER_A);
    expect(await deleteMachine(a, USER_A, row.id, texts))
      .toEqual({ ok: false, text: '삭제할 수 없습니다. 권한이 없거나 이미 삭제된 머신입니다.' });
    expect(await loaded(a, USER_A)).toEqual(before);
  });

  it('keeps another user\'s machines invisible and untouchable', async () => {
    const row = await register(catalogRow('Besca', 'Bee', 'Mine'), false);
    events.splice(0);
    expect(await loaded(b, USER_B)).toEqual([]);
    // Even naming the owner does not get past the row policies.
    expect(await loaded(b, USER_A)).toEqual([]);
    const update = await updateMachine(b, USER_A, row.id, { ...catalogRow('Besca', 'Bee', 'Taken') }, texts);
    expect(update.ok).toBe(false);
    expect(!update.ok && update.text).toMatch(/^로스터 머신 수정에 실패했습니다: .+ \[PGRST116\]$/);
    expect(await deleteMachine(b, USER_A, row.id, texts)).toEqual({ ok: false, text: '삭제할 수 없습니다. 권한이 없거나 이미 삭제된 머신입니다.' });
    expect(gw.sql(`select name from public.roaster_machines where id = '${row.id}'`).trim()).toBe('Mine');
  });

  it('reports a load the service refuses', async () => {
    const result = await loadMachines(gw.client(), USER_A);
    expect(result.ok).toBe(false);
    expect(!result.ok && result.error.code).toBe('42501');
  });
});
