import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { loadCuppingScores, loadLogCoffee, loadViewedLog, viewedLogFromRow } from './viewed-log';

type Answer = { data: unknown; error: { message: string } | null };

// Records the query a read builds and answers it; the real service is exercised by the viewer's browser suite.
function recordingClient(answer: Answer) {
  const queries: { table: string; steps: [string, ...unknown[]][] }[] = [];
  const client = {
    from(table: string) {
      const query = { table, steps: [] as [string, ...unknown[]][] };
      queries.push(query);
      const chain: Record<string, unknown> = {};
      for (const step of ['select', 'eq', 'not', 'order']) {
        chain[step] = (...args: unknown[]) => {
          query.steps.push([step, ...args]);
          return chain;
        };
      }
      chain.maybeSingle = async () => answer;
      chain.then = (resolve: (a: Answer) => unknown, reject: (e: unknown) => unknown) => Promise.resolve(answer).then(resolve, reject);
      return chain;
    },
  };
  return { client: client as unknown as SupabaseClient, queries };
}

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
    expect(viewedLogFromRow({ ...row, input_amount: null, output_amount: '', machine_config: [] })).toMatchObject({
      inputAmount: '',
      outputAmount: '',
      machineConfig: null,
    });
  });

  it("reads only the user's own, visible row", async () => {
    const { client, queries } = recordingClient({ data: row, error: null });
    expect(await loadViewedLog(client, LOG_ID, USER_ID)).toMatchObject({ id: LOG_ID, name: '#2024061514300003' });
    expect(queries).toHaveLength(1);
    expect(queries[0].table).toBe('roasting_logs');
    expect(queries[0].steps).toEqual(
      expect.arrayContaining([
        ['eq', 'id', LOG_ID],
        ['eq', 'user_id', USER_ID],
        ['not', 'is_hidden', 'is', true],
      ]),
    );
  });

  it.each([
    ['no row (missing, foreign or hidden)', LOG_ID, { data: null, error: null }, 1],
    ['a malformed id, without asking the service', 'not-a-uuid', { data: row, error: null }, 0],
    ['an empty id', '', { data: row, error: null }, 0],
  ])('not found: %s', async (_case, id, answer, reads) => {
    const { client, queries } = recordingClient(answer);
    expect(await loadViewedLog(client, id, USER_ID)).toBeNull();
    expect(queries).toHaveLength(reads);
  });

  it('a failed read throws rather than passing for not found', async () => {
    const { client } = recordingClient({ data: null, error: { message: 'connection refused' } });
    await expect(loadViewedLog(client, LOG_ID, USER_ID)).rejects.toThrow('connection refused');
  });
});

describe('side reads', () => {
  it('the linked coffee: price as a number', async () => {
    const { client, queries } = recordingClient({ data: { price: '18000', country: 'Kenya', name: 'Kenya AA' }, error: null });
    expect(await loadLogCoffee(client, 'c1')).toEqual({ price: 18000, country: 'Kenya', name: 'Kenya AA' });
    expect(queries[0]).toMatchObject({ table: 'coffees', steps: expect.arrayContaining([['eq', 'id', 'c1']]) });
  });

  it("cupping scores of this log, skipping sessions without a total", async () => {
    const { client, queries } = recordingClient({
      data: [
        { id: 's1', total_score: '84.25', cupping_date: '2024-06-16' },
        { id: 's2', total_score: null, cupping_date: '2024-06-17' },
        { id: 's3', total_score: 86, cupping_date: '2024-06-18' },
      ],
      error: null,
    });
    expect(await loadCuppingScores(client, LOG_ID)).toEqual([
      { id: 's1', totalScore: 84.25, cuppingDate: '2024-06-16' },
      { id: 's3', totalScore: 86, cuppingDate: '2024-06-18' },
    ]);
    expect(queries[0]).toMatchObject({ table: 'cupping_sessions', steps: expect.arrayContaining([['eq', 'roasting_log_id', LOG_ID]]) });
  });

  it.each([
    ['coffee', (client: SupabaseClient) => loadLogCoffee(client, 'c1')],
    ['cupping scores', (client: SupabaseClient) => loadCuppingScores(client, LOG_ID)],
  ])('a failed %s read throws so the page leaves the section out', async (_case, read) => {
    const { client } = recordingClient({ data: null, error: { message: 'permission denied' } });
    await expect(read(client)).rejects.toThrow('permission denied');
  });
});
