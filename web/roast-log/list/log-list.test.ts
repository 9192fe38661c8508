import { describe, expect, it } from 'vitest';
import { appendPage, countLogs, listDevelopmentRatio, listedLogFromRow, loadLogPage, type ListedLog } from './log-list';
import { always, recordedCloud } from '../testing/recorded-cloud';

const USER_ID = '9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d';

const listed = (id: string): ListedLog => ({
  id, name: '', beanName: '', inputAmount: null, outputAmount: null, elapsedTime: 0, firstCrackTime: null, createdAt: '',
});

describe('log list reads', () => {
  it('reads a page of 20 from an offset: the user\'s visible logs, newest first, only the shown columns', async () => {
    const { client, requests } = recordedCloud(always([{ id: 'a', log_name: 'A', bean_name: null, input_amount: '1000.5', output_amount: 850, elapsed_time: null, first_crack_time: '480', created_at: '2024-06-15T05:30:00Z' }]));
    expect(await loadLogPage(client, USER_ID, 40)).toEqual([
      { id: 'a', name: 'A', beanName: '', inputAmount: 1000.5, outputAmount: 850, elapsedTime: 0, firstCrackTime: 480, createdAt: '2024-06-15T05:30:00Z' },
    ]);
    const [request] = requests;
    expect(request.query).toEqual(expect.arrayContaining([
      ['select', 'id,log_name,bean_name,input_amount,output_amount,elapsed_time,first_crack_time,created_at'],
      ['user_id', `eq.${USER_ID}`],
      ['is_hidden', 'not.is.true'],
      ['order', 'created_at.desc,id.desc'],
      ['offset', '40'],
      ['limit', '20'],
    ]));
  });

  it('counts exactly without reading rows, and throws when it cannot', async () => {
    const { client, requests } = recordedCloud(() => ({ status: 200, body: null }));
    expect(await countLogs(client, USER_ID)).toBe(0);
    expect([requests[0].method, requests[0].query]).toEqual(['HEAD', [['select', 'id'], ['user_id', `eq.${USER_ID}`], ['is_hidden', 'not.is.true']]]);
    const failing = recordedCloud(always({ message: 'permission denied', code: '42501' }, 403));
    await expect(countLogs(failing.client, USER_ID)).rejects.toThrow();
    await expect(loadLogPage(failing.client, USER_ID, 0)).rejects.toThrow('permission denied');
  });

  it('appends a page without rows already listed', () => {
    expect(appendPage([listed('a'), listed('b')], [listed('b'), listed('c')]).map((log) => log.id)).toEqual(['a', 'b', 'c']);
  });

  it('maps missing numbers to their defaults', () => {
    expect(listedLogFromRow({ id: 'x' })).toEqual(listed('x'));
  });
});

describe('development ratio in the list', () => {
  it.each([
    [600, 480, 20],
    [50, 40, null],
    [60, 30, 50],
    [600, null, null],
    [0, 40, null],
    [600, 600, null],
    [600, 700, null],
    [600, -10, null],
  ])('total %d s, First Crack %j s → %j', (total, firstCrack, expected) => {
    expect(listDevelopmentRatio(total, firstCrack)).toBe(expected);
  });
});
