// The cremaDelta profile's reads of roasting_logs through the real cloud: only the user's own, visible rows,
// newest first, and the count since midnight.
import { afterAll, beforeAll, expect, it } from 'vitest';

import { cloudRoastLogLoader, fetchProfile } from '../../web/roasting/crema-delta/profile-request';
import { modelLogs } from '../../web/roasting/crema-delta/testing/model-roasts';
import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;

beforeAll(async () => {
  gw = await startGateway();
  const rows = modelLogs(5);
  const values = rows.map((r, i) => {
    const owner = i === 4 ? USER_B : USER_A;
    const json = (v: unknown) => `'${JSON.stringify(v)}'::jsonb`;
    return `('${owner}', '${r.log_name}', 'Roaster A', 2000, '${r.created_at}', ${json(r.temperature_data)}, ${json(r.events)}, ${i === 3})`;
  });
  gw.sql(`insert into public.roasting_logs (user_id, log_name, machine, input_amount, created_at, temperature_data, events, is_hidden) values ${values.join(',')}`);
  gw.sql(`insert into public.roasting_logs (user_id, log_name, machine, input_amount, created_at) values ('${USER_A}', 'Today', 'Roaster B', 500, now())`);
});

afterAll(async () => {
  await gw?.stop();
});

it('reads the user’s visible logs newest first, their curves, and today’s count', async () => {
  const loader = cloudRoastLogLoader(gw.client(gw.userToken(USER_A)));
  const recent = await loader.recentLogs(USER_A, 300);
  expect(recent.map((r) => r.log_name)).toEqual(['Today', 'Ethiopia Guji #3', 'Ethiopia Guji #2', 'Ethiopia Guji #1']);
  expect(recent[1]).toMatchObject({ machine: 'Roaster A', input_amount: 2000 });
  expect(Object.keys(recent[1]).sort()).toEqual(['created_at', 'id', 'input_amount', 'log_name', 'machine', 'updated_at']);
  const curves = await loader.curves([recent[1].id]);
  expect((curves[0].temperature_data as unknown[]).length).toBeGreaterThan(500);
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  expect(await loader.countSince(USER_A, midnight)).toBe(1);

  const state = await fetchProfile(
    { logName: 'Ethiopia Guji', machineName: 'Roaster A', machineId: null, chargeWeightG: 2000, userId: USER_A },
    loader,
    { getItem: () => null, setItem: () => {}, removeItem: () => {} },
  );
  expect(state).toMatchObject({ tier: 'product', have: 3 });
  expect(state.profile?.batches).toBe(3);
});
