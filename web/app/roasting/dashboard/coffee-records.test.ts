import { describe, expect, it } from 'vitest';
import { changeItemStock, type StockMode } from '../../../inventory/coffee-stock';
import { recordedCloud } from '../../../roast-log/testing/recorded-cloud';
import { connectGuide } from './connect-guide';
import { createCoffee, NEW_COFFEE_NOTE } from './coffee-records';

const movements = (requests: { method: string; path: string; body: unknown }[]) =>
  requests.filter((r) => r.method === 'POST' && r.path === 'stock_transactions').flatMap((r) => (Array.isArray(r.body) ? r.body : [r.body]));

describe('a new coffee records its opening stock as the service stored it', () => {
  it.each([
    ['green only', { greenKg: 10, roastedKg: 0 }, { green_stock: '10.00', roasted_stock: '0' }, [['coffee-green', 10]]],
    ['both stocks', { greenKg: 2.5, roastedKg: 1 }, { green_stock: 2.5, roasted_stock: 1 }, [['coffee-green', 2.5], ['coffee-roasted', 1]]],
    ['no stock writes no movement', { greenKg: 0, roastedKg: 0 }, { green_stock: 0, roasted_stock: 0 }, []],
  ])('%s', async (_, stock, stored, expected) => {
    const { client, requests } = recordedCloud(({ path }) => ({ status: 201, body: path === 'coffees' ? { id: 'c1', name: 'Kenya', ...stored } : null }));
    const result = await createCoffee(client, 'u1', { name: ' Kenya ', country: '', variety: '', process: '', ...stock });
    expect(result.ok).toBe(true);
    expect(movements(requests).map((m) => [m.item_type, m.amount])).toEqual(expected);
    for (const m of movements(requests)) expect(m).toMatchObject({ user_id: 'u1', item_id: 'c1', change_type: 'add', previous_stock: 0, notes: NEW_COFFEE_NOTE });
  });
});

describe('stock change records the amount the procedure moved', () => {
  // The stock was 10 when the dialog opened; another change moved it meanwhile, so the procedure returns its own figure.
  it.each([
    ['add', '5', { green_stock: 14 }, 4, 14],
    ['subtract', '3', { green_stock: 6 }, 4, 6],
    ['set', '7.456', { green_stock: 7.46 }, 7.46, 7.46],
  ] as [StockMode, string, Record<string, number>, number, number][])('%s %s', async (mode, amount, returned, moved, newStock) => {
    const { client, requests } = recordedCloud(({ path }) => ({ status: path.startsWith('rpc/') ? 200 : 201, body: path.startsWith('rpc/') ? [returned] : null }));
    const result = await changeItemStock(client, { type: 'coffee-green', id: 'c1', userId: 'u1', itemName: 'Kenya (생두)', currentKg: 10 }, mode, amount, '');
    expect(result).toEqual({ ok: true, newKg: newStock });
    expect(movements(requests)).toEqual([expect.objectContaining({ change_type: mode, amount: moved, previous_stock: 10, new_stock: newStock })]);
  });

  it('a negative amount calls nothing', async () => {
    const { client, requests } = recordedCloud(() => ({ body: null }));
    expect(await changeItemStock(client, { type: 'blend', id: 'b1', userId: 'u1', itemName: 'House', currentKg: 1 }, 'add', '-1', '')).toEqual({ ok: false, message: '올바른 수량을 입력해주세요.' });
    expect(requests).toEqual([]);
  });
});

it.each([
  ['web', 'connectTitle', 'connect', true],
  ['intel_mac', 'connectTitle', 'connect', false],
  ['no_serial', 'noSerialTitle', 'copy-link', true],
  ['mobile', 'mobileTitle', 'share-link', false],
] as const)('connection guide for %s', (path, title, action, downloadLink) => {
  expect(connectGuide(path)).toMatchObject({ title, action, downloadLink });
});
