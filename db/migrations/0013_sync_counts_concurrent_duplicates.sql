-- Two windows synchronising the same queued roast at the same moment: the second insert meets the first one's
-- client_uuid. That roast is stored, so it counts as synchronised rather than as a failure kept in the queue.
create or replace function public.sync_offline_roasting_logs(p_logs jsonb) returns jsonb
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
    exception
      when unique_violation then
        if crema_private.stored_roast_id(v_payload ->> 'client_uuid') is not null then
          v_succeeded := v_succeeded + 1;
        else
          v_failed := v_failed || jsonb_build_array(jsonb_build_object('log', v_payload, 'error', sqlerrm));
        end if;
      when others then
        v_failed := v_failed || jsonb_build_array(jsonb_build_object('log', v_payload, 'error', sqlerrm));
    end;
  end loop;
  return jsonb_build_object('success_count', v_succeeded, 'failed_count', jsonb_array_length(v_failed),
                            'failed_logs', v_failed);
end
$$;
