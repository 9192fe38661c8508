-- Stock procedures: lot receipt with its ledger row, relative and absolute stock changes for lots, coffees and
-- blends, a roast's draw-down of its lot, and notifications made on another user's behalf.
--
-- Every change is one UPDATE on the stored value, so concurrent callers never lose each other's change, and a
-- result below zero is refused, never clamped. Ownership is checked against auth.uid() in the statements
-- themselves (row security applies as well, these run as the caller).

-- "LOT" + YYMMDD + "-" + three digits; the digits come from the strong random source behind gen_random_uuid().
create function crema_private.new_lot_number() returns text
language sql volatile
set search_path = pg_catalog
as $$
  select 'LOT' || to_char(current_date, 'YYMMDD') || '-'
         || lpad((('x' || substr(replace(gen_random_uuid()::text, '-', ''), 1, 8))::bit(32)::bigint % 1000)::text,
                 3, '0')
$$;

-- The coffee and bean a lot names must be the caller's own: foreign keys are checked past row security.
create function crema_private.owns_lot_links(p_coffee_id uuid, p_bean_id uuid) returns boolean
language sql stable
set search_path = pg_catalog
as $$
  select (p_coffee_id is null or exists (select 1 from public.coffees where id = p_coffee_id and user_id = auth.uid()))
     and (p_bean_id is null or exists (select 1 from public.beans where id = p_bean_id and user_id = auth.uid()))
$$;

-- The lot and its initial receipt row, both or neither. Answers {success, error, lot_id}; a second active lot for
-- one coffee answers an error naming uniq_green_bean_lots_coffee_id, which the page turns into a re-receipt.
create function public.add_green_bean_lot_with_inbound(p_lot jsonb) returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_user uuid := auth.uid();
  v_in public.green_bean_lots;
  v_lot public.green_bean_lots;
begin
  if v_user is null then
    return jsonb_build_object('success', false, 'error', 'not signed in');
  end if;
  if p_lot is null or jsonb_typeof(p_lot) <> 'object' then
    return jsonb_build_object('success', false, 'error', 'p_lot must be a JSON object');
  end if;
  if p_lot ? 'user_id' and p_lot ->> 'user_id' is distinct from v_user::text then
    return jsonb_build_object('success', false, 'error', 'p_lot.user_id is not the signed-in user');
  end if;
  v_in := jsonb_populate_record(null::public.green_bean_lots, p_lot);
  if not crema_private.owns_lot_links(v_in.coffee_id, v_in.bean_id) then
    return jsonb_build_object('success', false, 'error', 'the linked coffee or bean is not yours');
  end if;

  insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_id, bean_name, origin, variety,
                                      processing_method, supplier, purchase_date, arrival_date, expiry_date,
                                      initial_quantity_kg, current_quantity_kg, unit_price, moisture_content,
                                      storage_location, notes, status)
  values (v_user, coalesce(nullif(btrim(v_in.lot_number), ''), crema_private.new_lot_number()), v_in.coffee_id,
          v_in.bean_id, v_in.bean_name, v_in.origin, v_in.variety, v_in.processing_method, v_in.supplier,
          coalesce(v_in.purchase_date, current_date), v_in.arrival_date, v_in.expiry_date,
          v_in.initial_quantity_kg, v_in.initial_quantity_kg, v_in.unit_price, v_in.moisture_content,
          v_in.storage_location, v_in.notes, 'active')
  returning * into v_lot;

  insert into public.green_bean_transactions (user_id, lot_id, lot_number, bean_name, transaction_type,
                                              transaction_date, quantity_kg, balance_kg, unit_price, total_amount,
                                              reason)
  values (v_user, v_lot.id, v_lot.lot_number, v_lot.bean_name, 'in', coalesce(v_lot.arrival_date, current_date),
          v_lot.initial_quantity_kg, v_lot.initial_quantity_kg, v_lot.unit_price,
          round(v_lot.initial_quantity_kg * v_lot.unit_price, 2), '신규 입고');

  return jsonb_build_object('success', true, 'error', null, 'lot_id', v_lot.id);
exception
  when unique_violation or check_violation or not_null_violation or foreign_key_violation
    or invalid_text_representation or datetime_field_overflow or invalid_datetime_format
    or numeric_value_out_of_range then
    return jsonb_build_object('success', false, 'error', sqlerrm);
end
$$;

-- Adds p_delta_kg to the lot's stock and answers the changed row. With p_min_zero a result below zero changes
-- nothing and answers no row; without it the stock check refuses the change with an error.
create function public.adjust_green_bean_lot_stock(p_lot_id uuid, p_delta_kg numeric, p_min_zero boolean default true)
returns setof public.green_bean_lots
language sql
set search_path = pg_catalog
as $$
  update public.green_bean_lots
     set current_quantity_kg = current_quantity_kg + round(p_delta_kg, 2)
   where id = p_lot_id
     and user_id = auth.uid()
     and p_delta_kg is not null
     and (p_min_zero is false or current_quantity_kg + round(p_delta_kg, 2) >= 0)
  returning *
$$;

-- Sets a stock figure to p_absolute, or adds p_delta to it. A result below zero is refused with the dashboard's
-- own text, so the screen can show it as it shows every other refusal.
create function crema_private.next_stock(p_current numeric, p_delta numeric, p_absolute numeric) returns numeric
language plpgsql immutable
set search_path = pg_catalog
as $$
declare
  v_next numeric := round(coalesce(p_absolute, p_current + p_delta), 2);
begin
  if p_absolute is null and p_delta is null then
    raise exception 'p_delta or p_absolute is required' using errcode = '22004';
  end if;
  if v_next < 0 then
    raise exception '재고는 음수일 수 없습니다.' using errcode = '23514',
      detail = format('current %s, change %s', p_current, coalesce(p_absolute::text, p_delta::text));
  end if;
  return v_next;
end
$$;

create function public.adjust_coffee_stock(p_coffee_id uuid, p_field text, p_delta numeric default null,
                                           p_absolute numeric default null)
returns setof public.coffees
language plpgsql
set search_path = pg_catalog
as $$
begin
  if p_field = 'green_stock' then
    return query
      update public.coffees set green_stock = crema_private.next_stock(green_stock, p_delta, p_absolute)
       where id = p_coffee_id and user_id = auth.uid()
      returning *;
  elsif p_field = 'roasted_stock' then
    return query
      update public.coffees set roasted_stock = crema_private.next_stock(roasted_stock, p_delta, p_absolute)
       where id = p_coffee_id and user_id = auth.uid()
      returning *;
  else
    raise exception 'p_field must be green_stock or roasted_stock' using errcode = '22023';
  end if;
end
$$;

create function public.adjust_blend_stock(p_blend_id uuid, p_delta numeric default null,
                                          p_absolute numeric default null)
returns setof public.blends
language sql
set search_path = pg_catalog
as $$
  update public.blends set stock = crema_private.next_stock(stock, p_delta, p_absolute)
   where id = p_blend_id and user_id = auth.uid()
  returning *
$$;

-- A saved roast's green weight drawn from the lot it names, for the roast-save procedure to call inside its own
-- transaction. A roast that happened is never refused for a lot figure: when the lot holds less than the charge
-- (or is not active) nothing is drawn and the roast stays unsynced for the ledger's synchronisation.
-- Answers 'drawn', 'already_synced', 'no_lot', 'no_weight' or 'insufficient'.
create function crema_private.draw_lot_for_roast(p_log_id uuid) returns text
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_log public.roasting_logs;
  v_lot public.green_bean_lots;
  v_weight numeric;
begin
  select * into v_log from public.roasting_logs where id = p_log_id and user_id = auth.uid() for update;
  if not found or v_log.green_bean_lot_id is null then
    return 'no_lot';
  end if;
  if v_log.inventory_synced then
    return 'already_synced';
  end if;
  v_weight := round(coalesce(v_log.input_amount, 0) / 1000, 2);
  if v_weight <= 0 then
    return 'no_weight';
  end if;
  update public.green_bean_lots set current_quantity_kg = current_quantity_kg - v_weight
   where id = v_log.green_bean_lot_id and user_id = auth.uid() and status = 'active'
     and current_quantity_kg >= v_weight
  returning * into v_lot;
  if not found then
    return 'insufficient';
  end if;
  insert into public.green_bean_transactions (user_id, lot_id, lot_number, bean_name, transaction_type,
                                              transaction_date, quantity_kg, balance_kg, reason, reference_id,
                                              reference_type)
  values (v_log.user_id, v_lot.id, v_lot.lot_number, v_lot.bean_name, 'out', v_log.created_at::date, v_weight,
          v_lot.current_quantity_kg,
          '로스팅 배치: ' || coalesce(nullif(v_log.log_name, ''), nullif(v_log.bean_name, ''), 'ID: ' || v_log.id::text),
          v_log.id, 'roasting');
  update public.roasting_logs set inventory_synced = true where id = v_log.id;
  return 'drawn';
end
$$;

-- Notifications are written on someone's behalf only in the caller's own name: alerts about one's own stock or
-- announcements to oneself, and likes, comments and follows whose actor is the caller.
create function public.create_notification(p_user_id uuid, p_type text, p_title text, p_message text,
                                           p_related_id text default null, p_related_type text default null,
                                           p_actor_id uuid default null, p_actor_name text default null,
                                           p_actor_avatar text default null)
returns public.notifications
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_caller uuid := auth.uid();
  v_row public.notifications;
begin
  if v_caller is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if p_type in ('low_stock', 'system', 'price_alert') then
    if p_user_id is distinct from v_caller then
      raise exception 'a % notification can only be made for yourself', p_type using errcode = '42501';
    end if;
  elsif p_type in ('profile_like', 'profile_comment', 'cupping_like', 'cupping_comment', 'follow') then
    if p_actor_id is distinct from v_caller then
      raise exception 'the actor of a % notification must be you', p_type using errcode = '42501';
    end if;
  else
    raise exception 'unknown notification type %', coalesce(p_type, 'null') using errcode = '22023';
  end if;
  insert into public.notifications (user_id, type, title, message, related_id, related_type, actor_id, actor_name,
                                    actor_avatar)
  values (p_user_id, p_type, p_title, p_message, p_related_id, p_related_type, p_actor_id, p_actor_name,
          p_actor_avatar)
  returning * into v_row;
  return v_row;
end
$$;

grant execute on function public.add_green_bean_lot_with_inbound(jsonb),
                          public.adjust_green_bean_lot_stock(uuid, numeric, boolean),
                          public.adjust_coffee_stock(uuid, text, numeric, numeric),
                          public.adjust_blend_stock(uuid, numeric, numeric),
                          public.create_notification(uuid, text, text, text, text, text, uuid, text, text)
  to authenticated;
grant execute on function crema_private.new_lot_number(), crema_private.owns_lot_links(uuid, uuid), crema_private.next_stock(numeric, numeric, numeric),
                          crema_private.draw_lot_for_roast(uuid)
  to authenticated;
