// Saving roasts through the real cloud: concurrent saves of one coffee add up, and a roast sent several times at
// once is stored once.
import { afterAll, beforeAll, expect, it } from 'vitest';

import { type Gateway, startGateway, USER_A } from './gateway';

const COFFEE = '00000000-0000-4000-8000-0000000000c1';
let gw: Gateway;

beforeAll(async () => {
  gw = await startGateway();
  gw.sql(`insert into public.coffees (id, user_id, name, green_stock) values ('${COFFEE}', '${USER_A}', 'Kenya', 100)`);
});

afterAll(async () => {
  await gw?.stop();
});

const save = (clientUuid: string) =>
  gw.client(gw.userToken(USER_A)).rpc('save_roasting_log_with_stock', {
    p_log_data: { log_name: clientUuid, input_amount: 1230, output_amount: 1010, client_uuid: clientUuid },
    p_coffee_id: COFFEE,
    p_input_kg: 1.23,
    p_output_kg: 1.01,
    p_log_name: clientUuid,
  });

it('twenty roasts saved at once leave the coffee at the sum of their movements', async () => {
  const answers = await Promise.all(Array.from({ length: 20 }, (_, i) => save(`roast-${i}`)));
  expect(answers.map((answer) => answer.error ?? answer.data.success)).toEqual(Array(20).fill(true));
  expect(gw.sql(`select green_stock, roasted_stock from public.coffees where id = '${COFFEE}'`)).toBe('75.40|20.20');
  expect(gw.sql(`select count(*), sum(quantity) from public.stock_transactions where coffee_id = '${COFFEE}'`)).toBe('40|-4.40');
});

it('one roast sent five times at once is stored once with one movement', async () => {
  const answers = await Promise.all(Array.from({ length: 5 }, () => save('same-roast')));
  const ids = new Set(answers.map((answer) => answer.data.log_id));
  expect(answers.every((answer) => answer.data.success)).toBe(true);
  expect(ids.size).toBe(1);
  expect(gw.sql(`select count(*) from public.roasting_logs where client_uuid = 'same-roast'`)).toBe('1');
  expect(gw.sql(`select count(*) from public.stock_transactions where notes = '로스팅 사용: same-roast'`)).toBe('1');
});
