-- Every key from one owned row to another must name a row of the same owner: inserting or updating a row that
-- points at somebody else's row is refused, so the other user's deletes, unique slots and cascades stay theirs.
-- The table below lists every such key; a catalog check keeps it complete.
select crema_test.new_user('a'), crema_test.new_user('b');

create temp table key_cases (tbl text, col text, target text, base jsonb);
insert into key_cases values
  ('coffees', 'green_bean_lot_id', 'green_bean_lots', '{"name": "x"}'),
  ('green_bean_lots', 'coffee_id', 'coffees',
   '{"lot_number": "L", "bean_name": "x", "initial_quantity_kg": 1, "current_quantity_kg": 1}'),
  ('green_bean_lots', 'bean_id', 'beans',
   '{"lot_number": "L", "bean_name": "x", "initial_quantity_kg": 1, "current_quantity_kg": 1}'),
  ('green_bean_transactions', 'lot_id', 'green_bean_lots',
   '{"transaction_type": "in", "quantity_kg": 1, "balance_kg": 1}'),
  ('stock_transactions', 'coffee_id', 'coffees', '{}'),
  ('products', 'parent_id', 'products', '{"product_code": "P-case", "name": "x"}'),
  ('products', 'bean_id', 'coffees', '{"product_code": "P-case", "name": "x"}'),
  ('orders', 'customer_id', 'customers', '{"product_name": "x", "quantity": 1}'),
  ('orders', 'product_id', 'products', '{"product_name": "x", "quantity": 1}'),
  ('production_entries', 'product_id', 'products',
   '{"batch_code": "P1", "units_produced": 1, "weight_per_unit_g": 1, "total_weight_kg": 1}'),
  ('delivery_entries', 'customer_id', 'customers', '{"delivery_number": "D1"}'),
  ('roasting_logs', 'bean_id', 'beans', '{}'),
  ('roasting_logs', 'coffee_id', 'coffees', '{}'),
  ('roasting_logs', 'green_bean_lot_id', 'green_bean_lots', '{}'),
  ('roasting_plan_items', 'plan_id', 'roasting_plans', '{"source_type": "coffee"}'),
  ('roasting_plan_items', 'coffee_id', 'coffees', '{"source_type": "coffee"}'),
  ('roasting_plan_items', 'green_bean_lot_id', 'green_bean_lots', '{"source_type": "lot"}'),
  ('roasting_plan_items', 'product_id', 'products', '{"source_type": "product"}'),
  ('roasting_plan_items', 'roast_log_id', 'roasting_logs', '{"source_type": "coffee"}'),
  ('cupping_sessions', 'roasting_log_id', 'roasting_logs', '{}'),
  ('cupping_sessions', 'bean_id', 'beans', '{}'),
  ('cupping_sessions', 'green_bean_lot_id', 'green_bean_lots', '{}'),
  ('shared_profiles', 'roasting_log_id', 'roasting_logs', '{"title": "t"}');

-- Keys to rows shared on purpose, whose rules other cases cover: teams (members, owner), public or visible
-- shares and records (likes, bookmarks, downloads, comments).
create temp table shared_keys (tbl text, col text);
insert into shared_keys values
  ('team_members', 'team_id'), ('team_invites', 'team_id'), ('cupping_likes', 'cupping_session_id'),
  ('profile_likes', 'profile_id'), ('profile_bookmarks', 'profile_id'), ('profile_downloads', 'profile_id'),
  ('profile_comments', 'profile_id'), ('profile_comments', 'parent_id'), ('comment_likes', 'comment_id');

select crema_test.eq(
  (select string_agg(k, ', ' order by k) from (
     select c.conrelid::regclass::text || '.' || a.attname as k
       from pg_constraint c join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
      where c.contype = 'f' and c.connamespace = 'public'::regnamespace and c.confrelid <> 'auth.users'::regclass
     except select tbl || '.' || col from key_cases
     except select tbl || '.' || col from shared_keys) missing),
  null, 'keys between rows that no case lists');

-- One row of every referenced kind for each user; B's ids are the ones A tries to name.
create temp table owned_rows (owner text, target text, id uuid);
grant all on key_cases, owned_rows to authenticated;
create function pg_temp.make_rows(p_owner text) returns void
language plpgsql
as $$
declare
  me uuid := crema_test.uid(p_owner);
  coffee uuid;
  product uuid;
begin
  coffee := crema_test.insert_row('coffees', jsonb_build_object('user_id', me, 'name', 'c'));
  product := crema_test.insert_row('products', jsonb_build_object('user_id', me, 'product_code', 'P-' || p_owner,
                                                                  'name', 'p'));
  insert into owned_rows values
    (p_owner, 'coffees', coffee),
    (p_owner, 'products', product),
    (p_owner, 'beans', crema_test.insert_row('beans', jsonb_build_object('user_id', me, 'name', 'b'))),
    (p_owner, 'green_bean_lots', crema_test.insert_row('green_bean_lots', jsonb_build_object(
       'user_id', me, 'lot_number', 'L', 'bean_name', 'l', 'initial_quantity_kg', 5, 'current_quantity_kg', 5))),
    (p_owner, 'customers', crema_test.insert_row('customers', jsonb_build_object('user_id', me, 'business_name', 'c'))),
    (p_owner, 'roasting_plans', crema_test.insert_row('roasting_plans', jsonb_build_object('user_id', me, 'name', 'p'))),
    (p_owner, 'roasting_logs', crema_test.insert_row('roasting_logs', jsonb_build_object('user_id', me)));
end
$$;

-- A row of A's for every case (its key at A's own row, the other keys of that row at A's rows too), then: the
-- same row naming B's row is refused on insert, and A's row changed to name B's row is refused on update.
create function pg_temp.own_row(c key_cases, p_owner text) returns jsonb
language sql volatile
as $$
  select c.base || jsonb_build_object('user_id', crema_test.uid(p_owner))
         || case when c.tbl = 'products' then jsonb_build_object('product_code', gen_random_uuid()) else '{}' end
         || coalesce((select jsonb_object_agg(k.col, r.id) from key_cases k join owned_rows r on r.target = k.target
                      where k.tbl = c.tbl and r.owner = p_owner
                        and k.col in ('lot_id', 'plan_id')), '{}')
$$;

create function pg_temp.refusals() returns setof text
language plpgsql
as $$
declare
  c key_cases;
  mine uuid;
  theirs uuid;
begin
  for c in select * from key_cases loop
    select id into theirs from owned_rows where owner = 'b' and target = c.target;
    mine := crema_test.insert_row(c.tbl, pg_temp.own_row(c, 'a'));
    begin
      perform crema_test.insert_row(c.tbl, pg_temp.own_row(c, 'a') || jsonb_build_object(c.col, theirs));
      return next c.tbl || '.' || c.col || ' insert accepted';
    exception when insufficient_privilege then
      null;
    end;
    begin
      execute format('update public.%I set %I = $1 where id = $2', c.tbl, c.col) using theirs, mine;
      return next c.tbl || '.' || c.col || ' update accepted';
    exception when insufficient_privilege then
      null;
    end;
  end loop;
end
$$;

grant execute on all functions in schema pg_temp to authenticated;
select crema_test.login('b');
select pg_temp.make_rows('b');
select crema_test.login('a');
select pg_temp.make_rows('a');

select crema_test.eq((select string_agg(r, '; ') from pg_temp.refusals() r), null, 'references to another''s rows');

-- Nothing of B's was touched, and B deletes the lot, then the account.
select crema_test.login('b');
select crema_test.eq(crema_test.rows('select 1 from public.green_bean_transactions'), 0::bigint, 'ledger rows on b''s lot');
select crema_test.eq(crema_test.rows('delete from public.green_bean_lots'), 1::bigint, 'b deletes the lot');
select crema_test.as_superuser();
select crema_test.ok(auth.delete_account(crema_test.uid('b')), 'b deletes the account');

-- Own references still work, and a reply stays under a comment of the same share.
select crema_test.login('a');
select crema_test.eq(crema_test.rows($$update public.roasting_logs set coffee_id =
                                        (select id from owned_rows where owner = 'a' and target = 'coffees')
                                        where id = (select id from owned_rows where owner = 'a'
                                                                               and target = 'roasting_logs')$$),
                     1::bigint, 'a names its own coffee');
insert into public.shared_profiles (id, user_id, title, is_public) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'one', true),
  ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('a'), 'two', true);
insert into public.profile_comments (id, profile_id, user_id, content) values
  ('00000000-0000-0000-0000-0000000000e1', '00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'first');
insert into public.profile_comments (profile_id, user_id, content, parent_id) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'reply', '00000000-0000-0000-0000-0000000000e1');
select crema_test.fails($$insert into public.profile_comments (profile_id, user_id, content, parent_id) values
                          ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('a'), 'elsewhere',
                           '00000000-0000-0000-0000-0000000000e1')$$, '42501', 'reply under another share''s comment');
