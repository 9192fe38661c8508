// The batch tab's lists through the real cloud: only the user's own coffees, lots that still hold stock, and the
// visible roasts of the chosen coffee; a list the cloud refuses is empty.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { productHistory } from '../../web/roasting/batch-details/batch-figures';
import { cloudBatchLists, loadActiveLots, loadCoffeeHistory, loadCoffees } from '../../web/roasting/batch-details/batch-lists';
import { type Gateway, signToken, startGateway, USER_A, USER_B } from './gateway';

const GUJI = '00000000-0000-4000-8000-0000000000c1';
const KENYA = '00000000-0000-4000-8000-0000000000c2';
const BRAZIL = '00000000-0000-4000-8000-0000000000c3';
const THEIRS = '00000000-0000-4000-8000-0000000000c9';

let gw: Gateway;

beforeAll(async () => {
  gw = await startGateway();
  gw.sql(`
    insert into public.coffees (id, user_id, name, country, green_stock, price, created_at) values
      ('${GUJI}', '${USER_A}', 'Ethiopia Guji', 'Ethiopia', 12.5, 12000, '2026-01-01'),
      ('${KENYA}', '${USER_A}', 'Kenya AA', null, 3, null, '2026-03-01'),
      ('${BRAZIL}', '${USER_A}', 'Brazil', null, 0, null, '2026-02-01'),
      ('${THEIRS}', '${USER_B}', 'Their Coffee', null, 9, null, '2026-04-01');
    insert into public.green_bean_lots
        (user_id, lot_number, coffee_id, bean_name, initial_quantity_kg, current_quantity_kg, status, unit_price, arrival_date, created_at) values
      ('${USER_A}', 'A-GUJI', '${GUJI}', 'Ethiopia Guji', 20, 7.25, 'active', 9000, '2024-02-01', '2026-01-02'),
      ('${USER_A}', 'A-LOOSE', null, 'ethiopia  guji', 5, 1, 'active', null, '2024-03-01', '2026-01-05'),
      ('${USER_A}', 'A-EMPTY', null, 'Kenya AA', 5, 0, 'active', null, null, '2026-01-06'),
      ('${USER_A}', 'A-DEPLETED', null, 'Kenya AA', 5, 2, 'depleted', null, null, '2026-01-07'),
      ('${USER_A}', 'A-EXPIRED', null, 'Brazil', 5, 2, 'expired', null, null, '2026-01-08'),
      ('${USER_B}', 'B-LOT', '${THEIRS}', 'Their Coffee', 5, 5, 'active', null, null, '2026-01-09');
    insert into public.roasting_logs (user_id, coffee_id, log_name, first_crack_time, input_temp, elapsed_time, is_hidden) values
      ('${USER_A}', '${GUJI}', 'Guji 1', 480, 200, 600, false),
      ('${USER_A}', '${GUJI}', 'Guji 2', null, 210, 660, null),
      ('${USER_A}', '${GUJI}', 'Guji 3', 500, 220, 690, false),
      ('${USER_A}', '${GUJI}', 'Guji hidden', 900, 300, 1200, true),
      ('${USER_A}', '${KENYA}', 'Kenya 1', 300, 100, 400, false),
      ('${USER_B}', '${GUJI}', 'Someone else', 100, 100, 100, false);`);
});

afterAll(async () => {
  await gw?.stop();
});

describe('batch lists', () => {
  it("lists the user's coffees newest first, with figures as numbers", async () => {
    const client = gw.client(gw.userToken(USER_A));
    const coffees = await loadCoffees(client, USER_A);
    expect(coffees.map((c) => c.name)).toEqual(['Kenya AA', 'Brazil', 'Ethiopia Guji']);
    expect(coffees[2]).toMatchObject({ id: GUJI, country: 'Ethiopia', green_stock: 12.5, price: 12000, green_bean_lot_id: null });
    // Asking for someone else's rows gets nothing, whatever the filter says.
    expect(await loadCoffees(client, USER_B)).toEqual([]);
  });

  it('lists only active lots that hold stock, newest first', async () => {
    const lots = await loadActiveLots(gw.client(gw.userToken(USER_A)), USER_A);
    expect(lots.map((l) => l.lot_number)).toEqual(['A-LOOSE', 'A-GUJI']);
    expect(lots[1]).toMatchObject({ coffee_id: GUJI, current_quantity_kg: 7.25, unit_price: 9000, arrival_date: '2024-02-01', status: 'active' });
  });

  it("averages the user's visible roasts of the chosen coffee", async () => {
    const logs = await loadCoffeeHistory(gw.client(gw.userToken(USER_A)), USER_A, GUJI);
    expect(productHistory(logs)).toEqual({ count: 3, firstCrackTime: 490, inputTemp: 210, elapsedTime: 650 });
    const theirs = gw.client(gw.userToken(USER_B));
    expect(await loadCoffeeHistory(theirs, USER_A, GUJI)).toEqual([]);
    expect(await loadCoffeeHistory(theirs, USER_B, GUJI)).toEqual([{ first_crack_time: 100, input_temp: 100, elapsed_time: 100 }]);
  });

  it('answers empty lists when the cloud refuses the reads', async () => {
    const forged = signToken({ sub: USER_A, role: 'authenticated', aud: 'authenticated', exp: Math.floor(Date.now() / 1000) + 600 }, 'not-the-secret');
    const lists = cloudBatchLists(gw.client(forged), USER_A);
    expect([await lists.coffees(), await lists.lots(), await lists.history(GUJI)]).toEqual([[], [], []]);
  });
});
