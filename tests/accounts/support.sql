-- Test-only helpers, installed into the throwaway database by global-setup.ts: a seed that gives a user a row in
-- every table that has owners, and a listing of every row a user owns.
create schema crema_acc_test;

-- Every row that names the user as its owner (with p_references, also rows that merely point at the user: whom
-- they follow, who acted), over the public and auth schemas: (table, row as JSON text).
create function crema_acc_test.owned_rows(p_user uuid, p_references boolean)
returns table (tbl text, row_text text)
language plpgsql
as $$
declare
  t record;
begin
  for t in
    select n.nspname, c.relname, a.attname
    from pg_attribute a
    join pg_class c on c.oid = a.attrelid
    join pg_namespace n on n.oid = c.relnamespace
    where n.nspname in ('public', 'auth') and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped
      and (a.attname in ('user_id', 'follower_id', 'created_by', 'invited_by')
           or (p_references and a.attname in ('following_id', 'actor_id'))
           or (a.attname = 'id' and n.nspname || '.' || c.relname in ('auth.users', 'public.profiles',
                                                                       'public.user_profiles')))
  loop
    return query execute format('select %L, to_jsonb(x)::text from %I.%I x where %I = $1',
                                t.nspname || '.' || t.relname, t.nspname, t.relname, t.attname) using p_user;
  end loop;
end
$$;

-- A row in every owned table for user u; with `other`, also u's likes, comments, follows and notifications on
-- other's public records (other must have been seeded before).
create function crema_acc_test.seed(u uuid, other uuid) returns void
language plpgsql
as $$
declare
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
  insert into public.live_sessions (user_id, share_token) values (u, substr(md5(u::text), 1, 24));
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
  insert into public.channel_connections (user_id, channel, enabled) values (u, 'goodsflow', false);
  insert into public.production_entries (user_id, product_id, batch_code, units_produced, weight_per_unit_g,
                                         total_weight_kg)
    values (u, product, 'P240101-01', 1, 200, 0.2);
  insert into public.delivery_entries (user_id, delivery_number, customer_id) values (u, 'DLV', customer);
  insert into public.cupping_sessions (user_id, roasting_log_id, is_public) values (u, log, true) returning id into cup;
  insert into public.community_comments (user_id, target_type, target_id, content)
    values (u, 'cupping_session', cup, 'mine');
  insert into public.teams (name, created_by) values ('T', u) returning id into team;
  insert into public.team_members (team_id, user_id, role) values (team, u, 'owner');
  insert into public.team_invites (team_id, email, invited_by) values (team, 'x@test.local', u);
  insert into public.shared_profiles (user_id, roasting_log_id, title, is_public) values (u, log, 'S', true)
    returning id into share;
  insert into public.profile_bookmarks (profile_id, user_id) values (share, u);
  insert into public.profile_comments (profile_id, user_id, content) values (share, u, 'c') returning id into comment;
  insert into public.comment_likes (comment_id, user_id) values (comment, u);
  insert into public.notifications (user_id, type) values (u, 'system');
  if other is not null then
    insert into public.cupping_likes (cupping_session_id, user_id)
      select id, u from public.cupping_sessions where user_id = other and is_public;
    insert into public.community_comments (user_id, target_type, target_id, content)
      select u, 'cupping_session', id, 'hi' from public.cupping_sessions where user_id = other and is_public;
    insert into public.profile_likes (profile_id, user_id) select id, u from public.shared_profiles where user_id = other;
    insert into public.profile_downloads (profile_id, user_id)
      select id, u from public.shared_profiles where user_id = other;
    insert into public.user_follows (follower_id, following_id) values (u, other);
    insert into public.notifications (user_id, type, actor_id) values (u, 'follow', other);
  end if;
end
$$;
