-- A row may point only at rows of its own owner. PostgreSQL checks foreign keys past row security, so without this
-- a user could name another user's lot, coffee or customer: the reference then blocks that user's deletes (a NO
-- ACTION key), takes their unique slots (one active lot per coffee) or vanishes with their rows (cascades).
-- Each owned table gets one restrictive policy for insert and one for update that every key it holds must pass.

create table crema_private.owned_references (
  tbl regclass not null,
  col name not null,
  target regclass not null,
  primary key (tbl, col)
);
revoke all on crema_private.owned_references from public;

insert into crema_private.owned_references (tbl, col, target) values
  ('public.coffees', 'green_bean_lot_id', 'public.green_bean_lots'),
  ('public.green_bean_lots', 'coffee_id', 'public.coffees'),
  ('public.green_bean_lots', 'bean_id', 'public.beans'),
  ('public.green_bean_transactions', 'lot_id', 'public.green_bean_lots'),
  ('public.stock_transactions', 'coffee_id', 'public.coffees'),
  ('public.products', 'parent_id', 'public.products'),
  ('public.products', 'bean_id', 'public.coffees'),
  ('public.orders', 'customer_id', 'public.customers'),
  ('public.orders', 'product_id', 'public.products'),
  ('public.production_entries', 'product_id', 'public.products'),
  ('public.delivery_entries', 'customer_id', 'public.customers'),
  ('public.roasting_logs', 'bean_id', 'public.beans'),
  ('public.roasting_logs', 'coffee_id', 'public.coffees'),
  ('public.roasting_logs', 'green_bean_lot_id', 'public.green_bean_lots'),
  ('public.roasting_plan_items', 'plan_id', 'public.roasting_plans'),
  ('public.roasting_plan_items', 'coffee_id', 'public.coffees'),
  ('public.roasting_plan_items', 'green_bean_lot_id', 'public.green_bean_lots'),
  ('public.roasting_plan_items', 'product_id', 'public.products'),
  ('public.roasting_plan_items', 'roast_log_id', 'public.roasting_logs'),
  ('public.cupping_sessions', 'roasting_log_id', 'public.roasting_logs'),
  ('public.cupping_sessions', 'bean_id', 'public.beans'),
  ('public.cupping_sessions', 'green_bean_lot_id', 'public.green_bean_lots'),
  ('public.shared_profiles', 'roasting_log_id', 'public.roasting_logs');

-- References written before this rule: keys that may be empty are emptied; a ledger row or plan item that belongs
-- to somebody else's lot or plan cannot stand without it and goes.
do $$
declare
  r record;
  nullable boolean;
begin
  for r in select tbl, col, target from crema_private.owned_references loop
    select not attnotnull into nullable from pg_attribute where attrelid = r.tbl and attname = r.col;
    if nullable then
      execute format('update %s t set %I = null where t.%I is not null and not exists '
                     '(select 1 from %s o where o.id = t.%I and o.user_id = t.user_id)',
                     r.tbl, r.col, r.col, r.target, r.col);
    else
      execute format('delete from %s t where not exists (select 1 from %s o where o.id = t.%I and o.user_id = t.user_id)',
                     r.tbl, r.target, r.col);
    end if;
  end loop;
end
$$;

-- Security definer so that the check reads the referenced table without its own policies: a policy on products
-- that queried products would recurse. It answers only whether the caller owns the row.
create function crema_private.is_my_row(p_table regclass, p_id uuid) returns boolean
language plpgsql stable
security definer
set search_path = pg_catalog
as $$
declare
  mine boolean;
begin
  execute format('select exists (select 1 from %s where id = $1 and user_id = $2)', p_table)
    into mine using p_id, auth.uid();
  return mine;
end
$$;
grant execute on function crema_private.is_my_row(regclass, uuid) to authenticated;

do $$
declare
  t regclass;
  rule text;
begin
  for t in select distinct tbl from crema_private.owned_references loop
    select string_agg(format('(%1$I is null or crema_private.is_my_row(%2$L, %1$I))', col, target::text), ' and '
                      order by col)
      into rule
      from crema_private.owned_references where tbl = t;
    execute format('create policy references_own_rows_insert on %s as restrictive for insert to authenticated '
                   'with check (%s)', t, rule);
    execute format('create policy references_own_rows_update on %s as restrictive for update to authenticated '
                   'using (true) with check (%s)', t, rule);
  end loop;
end
$$;

-- A reply belongs under a comment of the same shared profile (comments are shared, so any visible one will do).
create function crema_private.is_comment_on(p_comment uuid, p_profile uuid) returns boolean
language sql stable
security definer
set search_path = pg_catalog
as $$
  select exists (select 1 from public.profile_comments where id = p_comment and profile_id = p_profile)
$$;
grant execute on function crema_private.is_comment_on(uuid, uuid) to authenticated;

create policy reply_on_same_profile on public.profile_comments as restrictive for insert to authenticated
  with check (parent_id is null or crema_private.is_comment_on(parent_id, profile_id));
