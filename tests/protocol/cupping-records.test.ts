// Cupping records through the real client and crema-cloud: the like counter kept by likes alone, who may like what,
// authors only of readable records, comments leaving with their record in one transaction, the lot and coffee
// look-up on create, and a search text that matches only itself.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  attachAuthors, createCuppingSession, type CuppingRecord, deleteCuppingSession, getPublicCuppingSessions,
  updateCuppingSession,
} from '../../web/cupping/cupping-records';
import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;
const asA = () => gw.client(gw.userToken(USER_A));
const asB = () => gw.client(gw.userToken(USER_B));

beforeAll(async () => {
  gw = await startGateway();
  gw.sql(`update public.profiles set full_name = 'Taster A', avatar_url = 'a.png' where id = '${USER_A}';`);
});

afterAll(async () => {
  await gw?.stop();
});

describe('likes', () => {
  it("keeps the owner's edits away from the like counter, and refuses own, private and repeated likes", async () => {
    const shared = await createCuppingSession(asA(), USER_A, { bean_name: 'Liked', is_public: true });
    const hidden = await createCuppingSession(asA(), USER_A, { bean_name: 'Hidden', is_public: false });
    const like = (client: ReturnType<typeof asA>, user: string, id: string) =>
      client.from('cupping_likes').insert({ cupping_session_id: id, user_id: user });

    expect((await like(asB(), USER_B, shared.id)).error).toBeNull();
    const refusals = await Promise.all([like(asA(), USER_A, shared.id), like(asB(), USER_B, hidden.id), like(asB(), USER_B, shared.id)]);
    expect(refusals.map((r) => r.error?.code)).toEqual(['42501', '42501', '23505']);

    const edited = await updateCuppingSession(asA(), USER_A, shared.id, { notes: 'edited', likes_count: 99 } as never);
    expect([edited.notes, edited.likes_count]).toEqual(['edited', 1]);
    const written = await asA().from('cupping_sessions').update({ likes_count: 50 }).eq('id', shared.id);
    expect(written.error?.code).toBe('42501');
    expect(gw.sql(`select likes_count from public.cupping_sessions where id = '${shared.id}'`).trim()).toBe('1');
  });
});

describe('authors', () => {
  it('answers only the records the caller may read, without e-mail, signed out too', async () => {
    const open = await createCuppingSession(asA(), USER_A, { bean_name: 'Open', is_public: true });
    const closed = await createCuppingSession(asA(), USER_A, { bean_name: 'Closed' });
    const ids = [open.id, closed.id, '00000000-0000-4000-8000-0000000000ff'];
    for (const [who, client] of [['B', asB()], ['signed out', gw.client()]] as const) {
      const { data, error } = await client.rpc('get_cupping_session_authors', { p_session_ids: ids });
      expect(error, who).toBeNull();
      expect(data, who).toEqual([{ session_id: open.id, user_id: USER_A, full_name: 'Taster A', avatar_url: 'a.png' }]);
    }
    const own = await asA().rpc('get_cupping_session_authors', { p_session_ids: ids });
    expect((own.data as { session_id: string }[]).map((r) => r.session_id).sort()).toEqual([open.id, closed.id].sort());
    const attached = await attachAuthors(gw.client(), [open, closed] as CuppingRecord[]);
    expect(attached.map((r) => r.profiles)).toEqual([{ id: USER_A, full_name: 'Taster A', avatar_url: 'a.png' }, null]);
  });
});

describe('delete', () => {
  const comments = (id: string) =>
    gw.sql(`select count(*) from public.community_comments where target_type = 'cupping_session' and target_id = '${id}'`).trim();

  it("removes both users' comments with the record, and a refused delete removes none", async () => {
    const record = await createCuppingSession(asA(), USER_A, { bean_name: 'Commented', is_public: true });
    for (const [client, user] of [[asA(), USER_A], [asB(), USER_B]] as const) {
      const { error } = await client.from('community_comments')
        .insert({ user_id: user, target_type: 'cupping_session', target_id: record.id, content: `from ${user}` });
      expect(error).toBeNull();
    }
    // Someone else's delete reaches no row.
    await deleteCuppingSession(asB(), USER_B, record.id);
    expect(comments(record.id)).toBe('2');
    // A delete that fails after the row went takes nothing with it.
    gw.sql(`create function public.refuse_delete() returns trigger language plpgsql as
              $$ begin raise exception 'refused'; end $$;
            create constraint trigger refuse_delete after delete on public.cupping_sessions
              for each row execute function public.refuse_delete();`);
    await expect(deleteCuppingSession(asA(), USER_A, record.id)).rejects.toMatchObject({ message: expect.stringContaining('refused') });
    expect(comments(record.id)).toBe('2');
    gw.sql('drop trigger refuse_delete on public.cupping_sessions; drop function public.refuse_delete();');

    await deleteCuppingSession(asA(), USER_A, record.id);
    expect(comments(record.id)).toBe('0');
    expect(gw.sql(`select count(*) from public.cupping_sessions where id = '${record.id}'`).trim()).toBe('0');
  });
});

describe('create', () => {
  it('links a lot found by name, in stock first, else by any case; fills from a coffee; nulls a lot that is gone', async () => {
    const LOT_NEW = '00000000-0000-4000-8000-0000000000c1';
    const LOT_EMPTY = '00000000-0000-4000-8000-0000000000c2';
    const BEAN = '00000000-0000-4000-8000-0000000000c3';
    gw.sql(`
      insert into public.beans (id, user_id, name) values ('${BEAN}', '${USER_A}', 'Kenya AA');
      insert into public.green_bean_lots (id, user_id, lot_number, bean_id, bean_name, initial_quantity_kg, current_quantity_kg, created_at) values
        ('${LOT_NEW}', '${USER_A}', 'K-1', '${BEAN}', 'Kenya AA', 5, 2, '2026-01-01'),
        ('${LOT_EMPTY}', '${USER_A}', 'K-2', null, 'kenya aa', 5, 0, '2026-02-01');
      insert into public.green_bean_lots (user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg) values
        ('${USER_B}', 'B-1', 'Sidamo', 5, 5);
      insert into public.coffees (user_id, name, country, variety, process) values
        ('${USER_A}', 'Huila', 'Colombia', 'Caturra', 'Washed');`);

    const exact = await createCuppingSession(asA(), USER_A, { bean_name: ' Kenya AA ' });
    expect([exact.bean_name, exact.green_bean_lot_id, exact.bean_id]).toEqual(['Kenya AA', LOT_NEW, BEAN]);
    const anyCase = await createCuppingSession(asA(), USER_A, { bean_name: 'KENYA aa' });
    expect(anyCase.green_bean_lot_id).toBe(LOT_EMPTY);
    const coffee = await createCuppingSession(asA(), USER_A, { bean_name: 'huila', bean_variety: 'Typica' });
    expect([coffee.green_bean_lot_id, coffee.bean_origin, coffee.bean_variety, coffee.bean_processing])
      .toEqual([null, 'Colombia', 'Typica', 'Washed']);
    // Another user's lot of that name is not found.
    expect((await createCuppingSession(asA(), USER_A, { bean_name: 'Sidamo' })).green_bean_lot_id).toBeNull();
    // A "%" in the name matches no lot by itself.
    expect((await createCuppingSession(asA(), USER_A, { bean_name: '%' })).green_bean_lot_id).toBeNull();

    gw.sql(`delete from public.green_bean_lots where id = '${LOT_EMPTY}'`);
    const dangling = await createCuppingSession(asA(), USER_A, { bean_name: 'x', green_bean_lot_id: LOT_EMPTY });
    expect([dangling.green_bean_lot_id, dangling.bean_name]).toEqual([null, 'x']);
  });
});

describe('public search', () => {
  const NAMES = ['50% off', '50 percent', 'a_b', 'axb', 'x,y', 'x y', '(open', 'b\\', 'b', 'a),user_id.eq.x', '"q"', 'q'];
  let mine: string[] = [];

  beforeAll(async () => {
    for (const name of NAMES) await createCuppingSession(asB(), USER_B, { session_name: 'search', bean_name: name, is_public: true });
    await createCuppingSession(asB(), USER_B, { session_name: 'search', bean_name: 'private x,y', is_public: false });
    mine = NAMES;
  });

  it.each(['50%', 'a_b', 'x,y', '(', 'b\\', 'a),user_id.eq.x', '"q"'])('%s finds only literal matches', async (text) => {
    const found = await getPublicCuppingSessions(asA(), { search: text, limit: 100 });
    const expected = mine.filter((name) => name.toLowerCase().includes(text.toLowerCase())).sort();
    expect(expected.length).toBeGreaterThan(0);
    expect(found.map((r) => r.bean_name).sort()).toEqual(expected);
  });
});
