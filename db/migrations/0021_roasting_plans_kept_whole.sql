-- A roasting plan and its items are written in one transaction, and a user has at most one active plan.
--
-- Creating a plan archives the old one, inserts the new one and its items; replacing the pending items deletes
-- and appends. Done as separate requests, a failure between the steps leaves the user without a plan. Both
-- procedures run with the caller's rights, so row security and the owner checks on every key still apply.

-- Plans left active side by side by earlier editions: the newest stays active, the others are archived.
update public.roasting_plans p set status = 'archived'
 where p.status = 'active'
   and exists (select 1 from public.roasting_plans newer
                where newer.user_id = p.user_id and newer.status = 'active'
                  and (newer.created_at, newer.id) > (p.created_at, p.id));

create unique index roasting_plans_one_active_key on public.roasting_plans (user_id) where status = 'active';

-- Appends items (a JSON array of plan item objects) to a plan from position p_first on, in array order.
create function crema_private.append_plan_items(p_plan_id uuid, p_first integer, p_items jsonb) returns void
language plpgsql
set search_path = pg_catalog
as $$
begin
  if p_items is null or jsonb_typeof(p_items) <> 'array' then
    raise exception 'plan items must be an array' using errcode = '22023';
  end if;
  insert into public.roasting_plan_items (plan_id, user_id, position, source_type, coffee_id, green_bean_lot_id,
                                          product_id, bean_name, label, planned_input_g, status)
  select p_plan_id, auth.uid(), p_first + (e.n - 1)::integer, e.item ->> 'source_type',
         (e.item ->> 'coffee_id')::uuid, (e.item ->> 'green_bean_lot_id')::uuid, (e.item ->> 'product_id')::uuid,
         coalesce(e.item ->> 'bean_name', ''), coalesce(e.item ->> 'label', e.item ->> 'bean_name', ''),
         (e.item ->> 'planned_input_g')::numeric, 'pending'
    from jsonb_array_elements(p_items) with ordinality as e(item, n);
end
$$;

-- The plan row with its items in position order, as the page reads it.
create function crema_private.plan_with_items(p_plan_id uuid) returns jsonb
language sql stable
set search_path = pg_catalog
as $$
  select to_jsonb(p) || jsonb_build_object('items',
           coalesce((select jsonb_agg(to_jsonb(i) order by i.position, i.created_at)
                       from public.roasting_plan_items i where i.plan_id = p.id), '[]'::jsonb))
    from public.roasting_plans p where p.id = p_plan_id
$$;

revoke execute on function crema_private.append_plan_items(uuid, integer, jsonb) from public;
revoke execute on function crema_private.plan_with_items(uuid) from public;
grant execute on function crema_private.append_plan_items(uuid, integer, jsonb) to authenticated;
grant execute on function crema_private.plan_with_items(uuid) to authenticated;

-- Archives the caller's active plan, creates the new one as active with its items at positions 0.., and answers
-- the new plan with its items. Any item that cannot be stored undoes the whole call.
create function public.create_roasting_plan(p_name text, p_items jsonb) returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_user uuid := auth.uid();
  v_plan_id uuid;
begin
  if v_user is null then
    raise exception 'sign-in required' using errcode = '42501';
  end if;
  -- Two windows creating at once take turns, so the second archives the first one's plan instead of failing
  -- on the one-active-plan key.
  perform pg_advisory_xact_lock(hashtextextended('roasting_plans:' || v_user::text, 0));
  update public.roasting_plans set status = 'archived' where user_id = v_user and status = 'active';
  insert into public.roasting_plans (user_id, name, status) values (v_user, p_name, 'active')
  returning id into v_plan_id;
  perform crema_private.append_plan_items(v_plan_id, 0, p_items);
  return crema_private.plan_with_items(v_plan_id);
end
$$;

-- Deletes the plan's pending items except p_keep_item_id (the one being roasted) and appends p_items after the
-- highest position left. Done items stay as they are. Answers the plan with its items.
create function public.replace_pending_plan_items(p_plan_id uuid, p_items jsonb, p_keep_item_id uuid default null)
returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_next integer;
begin
  perform 1 from public.roasting_plans where id = p_plan_id and user_id = auth.uid() for update;
  if not found then
    raise exception 'roasting plan not found' using errcode = 'P0002';
  end if;
  delete from public.roasting_plan_items
   where plan_id = p_plan_id and status = 'pending' and id is distinct from p_keep_item_id;
  select coalesce(max(position) + 1, 0) into v_next from public.roasting_plan_items where plan_id = p_plan_id;
  perform crema_private.append_plan_items(p_plan_id, v_next, p_items);
  return crema_private.plan_with_items(p_plan_id);
end
$$;

revoke execute on function public.create_roasting_plan(text, jsonb) from public;
revoke execute on function public.replace_pending_plan_items(uuid, jsonb, uuid) from public;
grant execute on function public.create_roasting_plan(text, jsonb) to authenticated;
grant execute on function public.replace_pending_plan_items(uuid, jsonb, uuid) to authenticated;
