-- Plans are created and edited whole: a new plan archives the old one, a failed item undoes the call, editing
-- keeps what was roasted and what is being roasted, and nobody reaches another user's plan or rows.
select crema_test.new_user('a'), crema_test.new_user('b');
select crema_test.login('b');
insert into public.coffees (id, user_id, name) values ('00000000-0000-0000-0000-0000000000b1', crema_test.uid('b'), 'B coffee');
select crema_test.login('a');
insert into public.coffees (id, user_id, name, green_stock) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('a'), 'Ethiopia', 5);

create temp table plan_ids (name text primary key, id uuid);
grant all on plan_ids to authenticated;

-- The first plan, then a second one that archives it; items keep their order and defaults.
insert into plan_ids
select 'first', (public.create_roasting_plan('Morning', '[
  {"source_type": "coffee", "coffee_id": "00000000-0000-0000-0000-0000000000c1", "bean_name": "Ethiopia",
   "planned_input_g": 6000},
  {"source_type": "lot", "bean_name": "Kenya", "label": "Kenya · LOT1"}]') ->> 'id')::uuid;
select crema_test.eq((select string_agg(position || ':' || source_type || ':' || label || ':' || status || ':'
                                        || coalesce(planned_input_g::text, '-'), ' ' order by position)
                        from public.roasting_plan_items where plan_id = (select id from plan_ids where name = 'first')),
                     '0:coffee:Ethiopia:pending:6000.00 1:lot:Kenya · LOT1:pending:-', 'first plan items');
insert into plan_ids
select 'second', (public.create_roasting_plan('Afternoon', '[{"source_type": "coffee", "bean_name": "Ethiopia"}]')
                  ->> 'id')::uuid;
select crema_test.eq((select string_agg(name || ':' || status, ' ' order by name) from public.roasting_plans),
                     'Afternoon:active Morning:archived', 'old plan archived');
select crema_test.eq(public.create_roasting_plan('Empty', '[]') -> 'items', '[]'::jsonb, 'answer carries its items');
update public.roasting_plans set status = 'archived' where name = 'Empty';
update public.roasting_plans set status = 'active' where name = 'Afternoon';

-- An item that cannot be stored leaves the active plan as it was and no new plan behind.
create temp table bad_items (what text, items text, state text);
insert into bad_items values
  ('another user''s coffee', '[{"source_type": "coffee", "coffee_id": "00000000-0000-0000-0000-0000000000b1"}]', '42501'),
  ('an unknown source type', '[{"source_type": "bag"}]', '23514'),
  ('a negative weight', '[{"source_type": "coffee", "planned_input_g": -5}]', '23514'),
  ('an id that is no id', '[{"source_type": "lot", "green_bean_lot_id": "nope"}]', '22P02'),
  ('items that are no list', '{"source_type": "coffee"}', '22023');
select crema_test.fails(format('select public.create_roasting_plan(%L, %L)', 'Broken', items), state, what)
  from bad_items;
select crema_test.eq((select string_agg(name, ' ') from public.roasting_plans where status = 'active'), 'Afternoon',
                     'the old plan stays active');
select crema_test.eq(crema_test.rows($$select 1 from public.roasting_plans where name = 'Broken'$$), 0::bigint,
                     'no broken plan left');

-- Editing: items 0 and 1 done, 2 and 3 pending, 4 being roasted (moved last). The pending ones other than the
-- current one go; new ones follow the highest position left, not the count of items.
select crema_test.eq(jsonb_array_length(public.create_roasting_plan('Edit me', '[
  {"source_type": "coffee", "bean_name": "d0"}, {"source_type": "coffee", "bean_name": "d1"},
  {"source_type": "coffee", "bean_name": "p2"}, {"source_type": "coffee", "bean_name": "p3"},
  {"source_type": "coffee", "bean_name": "cur"}]') -> 'items'), 5, 'plan to edit');
insert into plan_ids select 'edit', id from public.roasting_plans where name = 'Edit me';
update public.roasting_plan_items set status = 'done' where bean_name in ('d0', 'd1');
select crema_test.eq(public.replace_pending_plan_items(
  (select id from plan_ids where name = 'edit'), '[{"source_type": "coffee", "bean_name": "n1"},
                                                   {"source_type": "coffee", "bean_name": "n2"}]',
  (select id from public.roasting_plan_items where bean_name = 'cur')) ->> 'name', 'Edit me', 'replace answers the plan');
select crema_test.eq((select string_agg(position || ':' || bean_name || ':' || status, ' ' order by position)
                        from public.roasting_plan_items where plan_id = (select id from plan_ids where name = 'edit')),
                     '0:d0:done 1:d1:done 4:cur:pending 5:n1:pending 6:n2:pending', 'kept and appended');

-- A failed replacement keeps the pending items it would have deleted.
select crema_test.fails(format('select public.replace_pending_plan_items(%L, %L, null)',
                               (select id from plan_ids where name = 'edit'),
                               '[{"source_type": "coffee", "coffee_id": "00000000-0000-0000-0000-0000000000b1"}]'),
                        '42501', 'replacing with another user''s coffee');
select crema_test.eq(crema_test.rows(format('select 1 from public.roasting_plan_items where plan_id = %L and status = %L',
                                            (select id from plan_ids where name = 'edit'), 'pending')),
                     3::bigint, 'pending items kept after a refusal');

-- Another user can neither edit the plan nor see it through the answer.
select crema_test.login('b');
select crema_test.fails(format('select public.replace_pending_plan_items(%L, %L, null)',
                               (select id from plan_ids where name = 'edit'), '[{"source_type": "coffee"}]'),
                        'P0002', 'replacing in another user''s plan');
select crema_test.login('a');
select crema_test.eq(crema_test.rows(format('select 1 from public.roasting_plan_items where plan_id = %L',
                                            (select id from plan_ids where name = 'edit'))),
                     5::bigint, 'other user changed nothing');

-- One active plan per user, whoever writes.
select crema_test.fails($$insert into public.roasting_plans (user_id, name) values (crema_test.uid('a'), 'Second active')$$,
                        '23505', 'a second active plan', 'roasting_plans_one_active_key');
select crema_test.as_anon();
select crema_test.fails($$select public.create_roasting_plan('anon', '[]')$$, '42501', 'signed out');
