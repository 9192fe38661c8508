-- Deleting an account takes every row of that user with it, across the whole schema (including a lot that has
-- ledger rows, whose key does not cascade on its own), and leaves other users' rows alone.
select crema_test.new_user('gone', '{"name":"Gone"}'), crema_test.new_user('stays');

do $$
declare
  u uuid := crema_test.uid('gone');
  other uuid := crema_test.uid('stays');
  coffee uuid;
  lot uuid;
  log uuid;
  plan uuid;
  product uuid;
  customer uuid;
  cup uuid;
  share uuid;
  team uuid;
  comment uuid;
begin
  insert into public.user_settings (user_id) values (u);
  insert into public.page_views (user_id, path) values (u, '/ko/roasting');
  insert into public.funnel_events (user_id, event) values (u, 'signup_completed');
  insert into public.diagnostic_events (user_id, event) values (u, 'connect_attempt_failed');
  insert into public.roaster_machines (user_id, name) values (u, 'M');
  insert into public.live_sessions (user_id, share_token) values (u, 'cccccccccccccccccccccccc');
  insert into public.beans (user_id, name) values (u, 'old bean');
  insert into public.coffees (user_id, name) values (u, 'Kenya') returning id into coffee;
  insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_name, initial_quantity_kg, current_quantity_kg)
    values (u, 'L', coffee, 'Kenya', 1, 1) returning id into lot;
  update public.coffees set green_bean_lot_id = lot where id = coffee;
  insert into public.green_bean_transactions (user_id, lot_id, transaction_type, quantity_kg, balance_kg)
    values (u, lot, 'in', 1, 1);
  insert into public.blends (user_id, name) values (u, 'House');
  insert into public.stock_transactions (user_id, coffee_id, transaction_type, stock_type, quantity)
    values (u, coffee, 'use', 'green', -1);
  insert into public.roasting_logs (user_id, coffee_id, green_bean_lot_id) values (u, coffee, lot) returning id into log;
  insert into public.roasting_templates (user_id, name) values (u, 'T');
  insert into public.products (user_id, product_code, name, bean_id) values (u, 'P1', 'Pack', coffee)
    returning id into product;
  insert into public.roasting_plans (user_id, name) values (u, 'plan') returning id into plan;
  insert into public.roasting_plan_items (plan_id, user_id, source_type, product_id, roast_log_id)
    values (plan, u, 'product', product, log);
  insert into public.customers (user_id, business_name) values (u, 'Cafe') returning id into customer;
  insert into public.orders (user_id, product_name, quantity, customer_id, product_id)
    values (u, 'Pack', 1, customer, product);
  insert into public.channel_connections (user_id, channel) values (u, 'goodsflow');
  insert into public.production_entries (user_id, product_id, batch_code, units_produced, weight_per_unit_g,
                                         total_weight_kg)
    values (u, product, 'P240101-01', 1, 200, 0.2);
  insert into public.delivery_entries (user_id, delivery_number, customer_id) values (u, 'DLV', customer);
  insert into public.cupping_sessions (user_id, roasting_log_id, is_public) values (u, log, true) returning id into cup;
  insert into public.cupping_likes (cupping_session_id, user_id) values (cup, other);
  insert into public.community_comments (user_id, target_type, target_id, content)
    values (other, 'cupping_session', cup, 'hi');
  insert into public.teams (name, created_by) values ('T', u) returning id into team;
  insert into public.team_members (team_id, user_id, role) values (team, u, 'owner');
  insert into public.team_invites (team_id, email, invited_by) values (team, 'x@test.local', u);
  insert into public.shared_profiles (user_id, roasting_log_id, title, is_public) values (u, log, 'S', true)
    returning id into share;
  insert into public.profile_likes (profile_id, user_id) values (share, other);
  insert into public.profile_bookmarks (profile_id, user_id) values (share, u);
  insert into public.profile_downloads (profile_id, user_id) values (share, other);
  insert into public.profile_comments (profile_id, user_id, content) values (share, other, 'c') returning id into comment;
  insert into public.comment_likes (comment_id, user_id) values (comment, u);
  insert into public.user_follows (follower_id, following_id) values (u, other), (other, u);
  insert into public.notifications (user_id, type, actor_id) values (u, 'system', other), (other, 'follow', u);
  -- The survivor's own data.
  insert into public.coffees (user_id, name) values (other, 'kept');
end
$$;

create temp table gone as select crema_test.uid('gone') as id;
delete from auth.users where id = (select id from gone);

-- Scan every public table for anything still pointing at the deleted account.
do $$
declare
  t record;
  n bigint;
  left_over text := '';
begin
  for t in
    select c.relname, a.attname
    from pg_attribute a
    join pg_class c on c.oid = a.attrelid
    join pg_namespace ns on ns.oid = c.relnamespace
    where ns.nspname = 'public' and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped
      and a.attname in ('user_id', 'follower_id', 'following_id', 'created_by', 'invited_by', 'actor_id')
  loop
    execute format('select count(*) from public.%I where %I = (select id from gone)', t.relname, t.attname) into n;
    if n > 0 then
      left_over := left_over || format(' %s.%s=%s', t.relname, t.attname, n);
    end if;
  end loop;
  perform crema_test.ok(left_over = '', 'rows left of the deleted account:' || left_over);
end
$$;

-- Others' comments on the deleted account's records go with the records.
select crema_test.eq(crema_test.rows('select 1 from public.community_comments'), 0::bigint, 'orphaned comments');
select crema_test.eq((select string_agg(name, ',') from public.coffees), 'kept', 'the other user''s rows');
