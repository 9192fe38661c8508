import { describe, expect, it } from 'vitest';
import { deleteLogsByIds } from './delete-logs';
import { recordedCloud, type RecordedRequest } from './testing/recorded-cloud';

const USER_ID = '9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d';
const ids = (count: number) => Array.from({ length: count }, (_, i) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`);

// The ids of one request's `id=in.(…)` filter.
const asked = (request: RecordedRequest) => {
  const filter = request.query.find(([key]) => key === 'id')?.[1] ?? '';
  return filter.replace(/^in\.\(/, '').replace(/\)$/, '').split(',').map((id) => id.replace(/"/g, ''));
};

// Deletes what is asked, except the requests numbered in `failing` (from 0).
function cloud(failing: number[] = []) {
  let count = 0;
  return recordedCloud((request) => {
    if (failing.includes(count++)) return { status: 500, body: { message: 'statement timeout', code: '57014' } };
    return { status: 200, body: asked(request).map((id) => ({ id })) };
  });
}

describe('deleting logs by id', () => {
  it.each([
    [1, [1]],
    [100, [100]],
    [101, [100, 1]],
    [250, [100, 100, 50]],
  ])('%d ids go in requests of %j, each limited to the user', async (count, sizes) => {
    const { client, requests } = cloud();
    const outcome = await deleteLogsByIds(client, USER_ID, ids(count));
    expect(outcome).toEqual({ deleted: ids(count), error: null });
    expect(requests.map((r) => asked(r).length)).toEqual(sizes);
    expect(requests.flatMap(asked)).toEqual(ids(count));
    for (const r of requests) {
      expect(r.method).toBe('DELETE');
      expect(r.query).toContainEqual(['user_id', `eq.${USER_ID}`]);
    }
  });

  it('reports the ids of the requests that went through, and the error of the one that did not', async () => {
    const { client, requests } = cloud([1]);
    const outcome = await deleteLogsByIds(client, USER_ID, ids(250));
    expect(outcome).toEqual({ deleted: ids(100), error: { message: 'statement timeout', code: '57014' } });
    expect(requests).toHaveLength(2);
  });

  it('counts only the rows the service deleted', async () => {
    const { client } = recordedCloud((request) => ({ status: 200, body: asked(request).slice(1).map((id) => ({ id })) }));
    expect(await deleteLogsByIds(client, USER_ID, ids(3))).toEqual({ deleted: ids(3).slice(1), error: null });
  });

  it('sends nothing for no ids', async () => {
    const { client, requests } = cloud();
    expect(await deleteLogsByIds(client, USER_ID, [])).toEqual({ deleted: [], error: null });
    expect(requests).toEqual([]);
  });
});
