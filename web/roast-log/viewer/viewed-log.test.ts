import { describe, expect, it } from 'vitest';
import { always, recordedCloud } from '../testing/recorded-cloud';
import { loadCuppingScores, loadLogCoffee, loadViewedLog, viewedLogFromRow } from './viewed-log';

const LOG_ID = '0b6f7f0e-8a43-4c8e-9d7e-6f1a2b3c4d5e';
const USER_ID = '9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d';

const row = {
  id: LOG_ID,
  log_name: '#2024061514300003',
  bean_name: 'Kenya AA',
  input_amount: '1000.50',
  output_amount: 850,
  notes: null,
  events: [{ time: 480, label: 'First Crack', color: '#ff0000' }],
  temperature_data: null,
  elapsed_time: null,
  first_crack_time: 480,
  machine: 'Home drum',
  machine_config: { name: 'S7' },
  created_at: '2024-06-15T05:30:00+00:00',
  input_temp: '201',
  output_temp: null,
  coffee_id: null,
  roast_level: 'Medium',
};

const failure = { status: 500, body: { message: 'connection refused', code: '08006' } };

describe('viewed log', () => {
  it('maps the row: weights as text, missing numbers and arrays to their defaults', () => {
    expect(viewedLogFromRow(row)).toEqual({
      id: LOG_ID,
      name: '#2024061514300003',
      beanName: 'Kenya AA',
      inputAmount: '1000.5',
      outputAmount: '850',
      notes: '',
      events: row.events,
      temperatureData: [],
      elapsedTime: 0,
      firstCrackTime: 480,
      machine: 'Home drum',
      machineConfig: { name: 'S7' },
      createdAt: '2024-06-15T05:30:00+00:00',
      inputTemp: 201,
      outputTemp: 0,
      coffeeId: null,
      roastLevel: 'Medium',
    });
    expect(viewedLogFromRow({ ...row, input_amount: null, output_amount: '', machine_config: [], first_crack_time: 0 })).toMatchObject({
      inputAmount: '',
      outputAmount: '',
      machineConfig: null,
      firstCrackTime: null,
    });
  });

  it("asks only for the user's own row that is not hidden", async () => {
    const { client, requests } = recordedCloud(always([row]));
    expect(await loadViewedLog(client, LOG_ID, USER_ID)).toMatchObject({ id: LOG_ID, name: '#2024061514300003' });
    expect(requests).toHaveLength(1);
    expect(requests[0].path).toBe('roasting_logs');
    expect(requests[0].query).toEqual(
      expect.arrayContaining([
        ['id', `eq.${LOG_ID}`],
        ['user_id', `eq.${USER_ID}`],
        ['is_hidden', 'not.is.true'],
      ]),
    );
  });

  it.each([
    ['no row (missing, foreign or hidden)', LOG_ID, 1],
    ['a malformed id, without asking the service', 'not-a-uuid', 0],
    ['an id with a filter smuggled in', `${LOG_ID},user_id.neq.x`, 0],
    ['an empty id', '', 0],
  ])('not found: %s', async (_case, id, reads) => {
    const { client, requests } = recordedCloud(always([]));
    expect(await loadViewedLog(client, id, USER_ID)).toBeNull();
    expect(requests).toHaveLength(reads);
  });

  it('a failed read throws rather than passing for not found', async () => {
    const { client } = recordedCloud(() => failure);
    await expect(loadViewedLog(client, LOG_ID, USER_ID)).rejects.toThrow('connection refused');
  });
});

describe('side reads', () => {
  it('the linked coffee, its price as a number', async () => {
    const { client, requests } = recordedCloud(always([{ price: '18000', country: 'Kenya', name: 'Kenya AA' }]));
    expect(await loadLogCoffee(client, 'c1')).toEqual({ price: 18000, country: 'Kenya', name: 'Kenya AA' });
    expect(requests[0]).toMatchObject({ path: 'coffees', query: expect.arrayContaining([['id', 'eq.c1']]) });
  });

  it('the cupping scores of this log that have a total', async () => {
    const { client, requests } = recordedCloud(
      always([
        { id: 's1', total_score: '84.25', cupping_date: '2024-06-16' },
        { id: 's3', total_score: 86, cupping_date: '2024-06-18' },
      ]),
    );
    expect(await loadCuppingScores(client, LOG_ID)).toEqual([
      { id: 's1', totalScore: 84.25, cuppingDate: '2024-06-16' },
      { id: 's3', totalScore: 86, cuppingDate: '2024-06-18' },
    ]);
    expect(requests[0].path).toBe('cupping_sessions');
    expect(requests[0].query).toEqual(
      expect.arrayContaining([
        ['roasting_log_id', `eq.${LOG_ID}`],
        ['total_score', 'not.is.null'],
      ]),
    );
  });

  it.each([
    ['coffee', (client: Parameters<typeof loadLogCoffee>[0]) => loadLogCoffee(client, 'c1')],
    ['cupping scores', (client: Parameters<typeof loadLogCoffee>[0]) => loadCuppingScores(client, LOG_ID)],
  ])('a failed %s read throws so the page leaves the section out', async (_case, read) => {
    const { client } = recordedCloud(() => failure);
    await expect(read(client)).rejects.toThrow('connection refused');
  });
});
