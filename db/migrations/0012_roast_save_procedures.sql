-- Saving a finished roast: the row, the coffee's stock movement with its two ledger rows and the lot draw-down,
-- all in one transaction; and the synchronisation of roasts queued offline. A roast is stored once per
-- client_uuid however often its save is retried.

-- The row of a save payload, normalised as the page would, owned by the caller. Coffees, beans and lots it names
-- must be the caller's own (foreign keys are checked past row security).
create function crema_private.insert_roasting_log(p_log jsonb) returns public.roasting_logs
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_user uuid := auth.uid();
  v_id_of jsonb := jsonb_build_object(
    'bean_id', nullif(p_log ->> 'bean_id', ''),
    'coffee_id', nullif(p_log ->> 'coffee_id', ''),
    'green_bean_lot_id', nullif(p_log ->> 'green_bean_lot_id', ''));
  v_row public.roasting_logs;
  v_first_crack numeric := round(crema_private.number_or_null(p_log -> 'first_crack_time'));
begin
  if v_user is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if jsonb_typeof(p_log) is distinct from 'object' then
    raise exception 'a roast payload must be a JSON object' using errcode = '22023';
  end if;
  if p_log ? 'user_id' and p_log ->> 'user_id' is distinct from v_user::text then
    raise exception 'the roast payload names another user' using errcode = '42501';
  end if;
  if (v_id_of ->> 'coffee_id' is not null
      and not exists (select 1 from public.coffees where id = (v_id_of ->> 'coffee_id')::uuid and user_id = v_user))
     or (v_id_of ->> 'bean_id' is not null
      and not exists (select 1 from public.beans where id = (v_id_of ->> 'bean_id')::uuid and user_id = v_user))
     or (v_id_of ->> 'green_bean_lot_id' is not null
      and not exists (select 1 from public.green_bean_lots where id = (v_id_of ->> 'green_bean_lot_id')::uuid
                                                              and user_id = v_user)) then
    raise exception 'the roast names a coffee, bean or lot that is not yours' using errcode = '42501';
  end if;

  insert into public.roasting_logs (user_id, log_name, bean_name, bean_id, coffee_id, green_bean_lot_id, input_amount,
                                    output_amount, notes, events, temperature_data, elapsed_time, is_manual_entry,
                                    first_crack_time, machine, machine_config, input_temp, output_temp, is_hidden,
                                    client_uuid)
  values (v_user,
          coalesce(p_log ->> 'log_name', ''),
          coalesce(nullif(p_log ->> 'bean_name', ''), '미입력'),
          (v_id_of ->> 'bean_id')::uuid,
          (v_id_of ->> 'coffee_id')::uuid,
          (v_id_of ->> 'green_bean_lot_id')::uuid,
          round((p_log ->> 'input_amount')::numeric, 2),
          round((p_log ->> 'output_amount')::numeric, 2),
          coalesce(p_log ->> 'notes', ''),
          case when jsonb_typeof(p_log -> 'events') = 'array' then p_log -> 'events' else '[]' end,
          case when jsonb_typeof(p_log -> 'temperature_data') = 'array' then p_log -> 'temperature_data' else '[]' end,
          coalesce(round(crema_private.number_or_null(p_log -> 'elapsed_time')), 0),
          coalesce(p_log -> 'is_manual_entry' = 'true'::jsonb, false),
          nullif(v_first_crack, 0),
          coalesce(p_log ->> 'machine', ''),
          case when jsonb_typeof(p_log -> 'machine_config') = 'object' then p_log -> 'machine_config' end,
          coalesce(round(crema_private.number_or_null(p_log -> 'input_temp')), 0),
          coalesce(round(crema_private.number_or_null(p_log -> 'output_temp')), 0),
          coalesce(p_log -> 'is_hidden' = 'true'::jsonb, false),
          nullif(p_log ->> 'client_uuid', ''))
  returning * into v_row;
  return v_row;
end
$$;

-- A JSON number (or numeric text) as a number; anything else is null.
create function crema_private.number_or_null(p_value jsonb) returns numeric
language plpgsql immutable
set search_path = pg_catalog
as $$
begin
  return (p_value #>> '{}')::numeric;
exception when invalid_text_representation then
  return null;
end
$$;

-- The roast's stock movement on its coffee and the two movement rows. Green stock never goes below zero here:
-- the refusal, where one is wanted, happens before the roast is stored.
create function crema_private.move_coffee_stock_for_roast(p_coffee_id uuid, p_input_kg numeric, p_output_kg numeric,
                                                          p_name text) returns void
language plpgsql
set search_path = pg_catalog
as $$
begin
  update public.coffees
     set green_stock = round(greatest(0, green_stock - p_input_kg), 2),
         roasted_stock = round(roasted_stock + p_output_kg, 2)
   where id = p_coffee_id and user_id = auth.uid();
  insert into public.stock_transactions (user_id, coffee_id, transaction_type, stock_type, quantity, notes)
  values (auth.uid(), p_coffee_id, 'use', 'green', -p_input_kg, '로스팅 사용: ' || p_name),
         (auth.uid(), p_coffee_id, 'roast', 'roasted', p_output_kg, '로스팅 생산: ' || p_name);
end
$$;

-- The roast already stored under this client_uuid, if any.
create function crema_private.stored_roast_id(p_client_uuid text) returns uuid
language sql stable
set search_path = pg_catalog
as $$
  select id from public.roasting_logs where user_id = auth.uid() and client_uuid = nullif(p_client_uuid, '')
$$;

-- Answers {success, log_id, lot, warning} or {success: false, error, error_code}. A roast whose charge is more
-- than the coffee's green stock is refused and nothing is stored; a lot too small for the charge does not refuse
-- the roast (it happened): the lot is left alone, the roast stays unsynced and the answer carries a warning.
create function public.save_roasting_log_with_stock(p_log_data jsonb, p_coffee_id uuid default null,
                                                    p_input_kg numeric default null, p_output_kg numeric default null,
                                                    p_log_name text default null)
returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_existing uuid := crema_private.stored_roast_id(p_log_data ->> 'client_uuid');
  v_green numeric;
  v_hidden boolean := coalesce(p_log_data -> 'is_hidden' = 'true'::jsonb, false);
  v_log public.roasting_logs;
  v_lot text;
begin
  if v_existing is not null then
    return jsonb_build_object('success', true, 'log_id', v_existing, 'duplicate', true);
  end if;
  if p_coffee_id is not null and p_input_kg is not null and not v_hidden then
    -- Locked until commit: concurrent roasts of one coffee queue here instead of overdrawing it.
    select green_stock into v_green from public.coffees where id = p_coffee_id and user_id = auth.uid() for update;
    if not found then
      return jsonb_build_object('success', false, 'error', 'coffee not found', 'error_code', 'COFFEE_NOT_FOUND');
    end if;
    if v_green < round(p_input_kg, 2) then
      return jsonb_build_object('success', false, 'error_code', 'INSUFFICIENT_STOCK',
        'error', format('재고 부족: 현재 %skg, 필요량 %skg', to_char(v_green, 'FM999999990.00'),
                        to_char(round(p_input_kg, 2), 'FM999999990.00')));
    end if;
  end if;

  begin
    v_log := crema_private.insert_roasting_log(case when p_coffee_id is null then p_log_data
                                                    else p_log_data || jsonb_build_object('coffee_id', p_coffee_id) end);
  exception when unique_violation then
    -- The same roast saved at the same moment by another request: that one stored it.
    return jsonb_build_object('success', true, 'log_id', crema_private.stored_roast_id(p_log_data ->> 'client_uuid'),
                              'duplicate', true);
  end;

  if p_coffee_id is not null and p_input_kg is not null and p_output_kg is not null and not v_hidden then
    perform crema_private.move_coffee_stock_for_roast(p_coffee_id, round(p_input_kg, 2), round(p_output_kg, 2),
                                                      coalesce(nullif(p_log_name, ''), v_log.log_name));
  end if;
  v_lot := case when v_hidden then 'no_lot' else crema_private.draw_lot_for_roast(v_log.id) end;
  return jsonb_build_object('success', true, 'log_id', v_log.id, 'lot', v_lot,
                            'warning', case when v_lot = 'insufficient' then 'LOT_INSUFFICIENT' end);
exception
  when others then
    return jsonb_build_object('success', false, 'error', sqlerrm, 'error_code', sqlstate);
end
$$;

-- Roasts saved while offline, each on its own: a failure is reported with its payload and touches nothing of the
-- others. These roasts happened, so green stock is never a reason to refuse one (it stops at zero).
create function public.sync_offline_roasting_logs(p_logs jsonb) returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_payload jsonb;
  v_log public.roasting_logs;
  v_succeeded integer := 0;
  v_failed jsonb := '[]';
begin
  if jsonb_typeof(p_logs) is distinct from 'array' then
    raise exception 'p_logs must be a JSON array' using errcode = '22023';
  end if;
  for v_payload in select value from jsonb_array_elements(p_logs) loop
    begin
      if crema_private.stored_roast_id(v_payload ->> 'client_uuid') is null then
        v_log := crema_private.insert_roasting_log(v_payload);
        if v_log.coffee_id is not null and v_log.input_amount is not null and v_log.output_amount is not null
           and not v_log.is_hidden then
          perform crema_private.move_coffee_stock_for_roast(v_log.coffee_id, round(v_log.input_amount / 1000, 2),
                                                            round(v_log.output_amount / 1000, 2), v_log.log_name);
        end if;
        if not v_log.is_hidden then
          perform crema_private.draw_lot_for_roast(v_log.id);
        end if;
      end if;
      v_succeeded := v_succeeded + 1;
    exception when others then
      v_failed := v_failed || jsonb_build_array(jsonb_build_object('log', v_payload, 'error', sqlerrm));
    end;
  end loop;
  return jsonb_build_object('success_count', v_succeeded, 'failed_count', jsonb_array_length(v_failed),
                            'failed_logs', v_failed);
end
$$;

grant execute on function public.save_roasting_log_with_stock(jsonb, uuid, numeric, numeric, text),
                          public.sync_offline_roasting_logs(jsonb)
  to authenticated;
grant execute on function crema_private.insert_roasting_log(jsonb), crema_private.number_or_null(jsonb),
                          crema_private.move_coffee_stock_for_roast(uuid, numeric, numeric, text),
                          crema_private.stored_roast_id(text)
  to authenticated;
