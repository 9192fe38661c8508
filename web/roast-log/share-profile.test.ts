import { describe, expect, it } from 'vitest';
import type { RoastEvent, RoastSample } from '../roasting/types';
import { isRoastLogShared, shareRoastLog, unshareRoastLog, viewerShareData } from './share-profile';
import { always, recordedCloud } from './testing/recorded-cloud';

const LOG_ID = '0b6f7f0e-8a43-4c8e-9d7e-6f1a2b3c4d5e';
const USER_ID = '9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d';
const curve = [{ time: 0, bt: 200, et: 220 } as RoastSample];
const events: RoastEvent[] = [{ time: 480, label: 'First Crack', color: '#ff0000' }];

const request = (tags: string[] | null) => ({
  userId: USER_ID,
  logId: LOG_ID,
  title: ' 구지 G1 라이트 ',
  description: '꽃향 ',
  tags,
  beanName: '에티오피아 구지',
  roastLevel: null,
  roastData: viewerShareData({ temperatureData: curve, events, inputAmount: '1000.5', outputAmount: '' }),
});

describe('sharing a roast log', () => {
  it("the viewer's share data: curve, events and the two weights only, in grams", () => {
    expect(viewerShareData({ temperatureData: curve, events, inputAmount: '1000.5', outputAmount: 'abc', ...{ notes: 'x' } } as never)).toEqual({
      temperatureData: curve,
      events,
      inputAmount: 1000.5,
      outputAmount: null,
    });
  });

  it('inserts a public row for the log with the share data', async () => {
    const { client, requests } = recordedCloud(always({ id: 'p1' }, 201));
    expect(await shareRoastLog(client, request([' 에티오피아', '', 'light ']))).toEqual({ kind: 'shared', id: 'p1' });
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method: 'POST', path: 'shared_profiles' });
    expect(requests[0].body).toEqual({
      user_id: USER_ID,
      roasting_log_id: LOG_ID,
      title: '구지 G1 라이트',
      description: '꽃향',
      tags: ['에티오피아', 'light'],
      bean_name: '에티오피아 구지',
      roast_level: null,
      is_public: true,
      roast_data: { temperatureData: curve, events, inputAmount: 1000.5, outputAmount: null },
    });
  });

  it.each([
    ['no tags given', null],
    ['only blank tags', [' ', '']],
  ])('tags are null with %s', async (_case, tags) => {
    const { client, requests } = recordedCloud(always({ id: 'p1' }, 201));
    await shareRoastLog(client, request(tags));
    expect((requests[0].body as { tags: unknown }).tags).toBeNull();
  });

  it.each([
    ['a second share of the log', { code: '23505', message: 'duplicate key value' }, { kind: 'already-shared' }],
    ['any other refusal', { code: '42501', message: 'permission denied' }, { kind: 'failed', message: 'permission denied' }],
  ])('%s', async (_case, error, expected) => {
    const { client } = recordedCloud(always(error, 409));
    expect(await shareRoastLog(client, request(null))).toEqual(expected);
  });

  it("removing deletes by the log and the user, and reports a refusal", async () => {
    const removed = recordedCloud(always(null, 204));
    expect(await unshareRoastLog(removed.client, LOG_ID, USER_ID)).toEqual({ kind: 'removed' });
    expect(removed.requests[0]).toMatchObject({ method: 'DELETE', path: 'shared_profiles' });
    expect(removed.requests[0].query).toEqual(
      expect.arrayContaining([
        ['roasting_log_id', `eq.${LOG_ID}`],
        ['user_id', `eq.${USER_ID}`],
      ]),
    );
    const refused = recordedCloud(always({ message: 'permission denied', code: '42501' }, 403));
    expect(await unshareRoastLog(refused.client, LOG_ID, USER_ID)).toEqual({ kind: 'failed', message: 'permission denied' });
  });

  it.each([
    ['shared', [{ id: 'p1' }], true],
    ['not shared', [], false],
  ])('tells whether the log is %s', async (_case, rows, expected) => {
    const { client, requests } = recordedCloud(always(rows));
    expect(await isRoastLogShared(client, LOG_ID, USER_ID)).toBe(expected);
    expect(requests[0].query).toEqual(expect.arrayContaining([['roasting_log_id', `eq.${LOG_ID}`], ['user_id', `eq.${USER_ID}`]]));
  });

  it('a failed check throws instead of answering "not shared"', async () => {
    const { client } = recordedCloud(always({ message: 'timeout' }, 500));
    await expect(isRoastLogShared(client, LOG_ID, USER_ID)).rejects.toThrow('timeout');
  });
});
