-- A roast's green weight is drawn from a lot at most once and comes back when the roast is deleted.
--
-- One roasting "out" row per roast: two ledger synchronisations of the same roast (two windows, two devices)
-- cannot both record it. The page's synchronisation draws through draw_roast_from_lot, which holds the roast row
-- while it draws, so the second caller sees the roast already synchronised instead of drawing again.

-- Roasts an older edition drew twice: each extra draw goes back to its lot with a recorded return and keeps its
-- row under its own reference type, so the ledger still tells what happened and the key below can hold.
create function crema_private.settle_double_roast_draws() returns void
language sql
set search_path = pg_catalog
as $$
  with extra as (
    update public.green_bean_transactions t set reference_type = 'roasting_duplicate'
      from (select id, row_number() over (partition by reference_id order by created_at, id) as n
              from public.green_bean_transactions
             where reference_type = 'roasting' and reference_id is not null) r
     where t.id = r.id and r.n > 1
    returning t.*
  ), returned as (
    update public.green_bean_lots l set current_quantity_kg = l.current_quantity_kg + e.total
      from (select lot_id, sum(quantity_kg) as total from extra group by lot_id) e
     where l.id = e.lot_id
    returning l.id, l.current_quantity_kg
  )
  insert into public.green_bean_transactions (user_id, lot_id, lot_number, bean_name, transaction_type,
                                              transaction_date, quantity_kg, balance_kg, reason, reference_id,
                                              reference_type)
  select e.user_id, e.lot_id, e.lot_number, e.bean_name, 'adjustment', current_date, e.quantity_kg,
         r.current_quantity_kg, '중복 차감 복구: ' || coalesce(e.reason, ''), e.reference_id, 'roasting_duplicate_return'
    from extra e join returned r on r.id = e.lot_id;
$$;
revoke execute on function crema_private.settle_double_roast_draws() from public;
select crema_private.settle_double_roast_draws();

create unique index green_bean_transactions_roasting_reference_key
  on public.green_bean_transactions (reference_id) where reference_type = 'roasting';

-- Draws a roast's green weight from the lot the synchronisation matched, writes its "out" row and marks the roast
-- synchronised, all or nothing. Hidden (discarded) roasts move no stock. Answers 'drawn', 'already_synced',
-- 'not_found', 'no_weight' or 'insufficient'.
create function public.draw_roast_from_lot(p_log_id uuid, p_lot_id uuid) returns text
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_log public.roasting_logs;
  v_lot public.green_bean_lots;
  v_weight numeric;
begin
  select * into v_log from public.roasting_logs where id = p_log_id and user_id = auth.uid() for update;
  if not found or v_log.is_hidden then
    return 'not_found';
  end if;
  if v_log.inventory_synced then
    return 'already_synced';
  end if;
  if v_log.input_amount is null then
    return 'no_weight';
  end if;
  v_weight := round(v_log.input_amount / 1000, 2);
  update public.green_bean_lots set current_quantity_kg = current_quantity_kg - v_weight
   where id = p_lot_id and user_id = auth.uid() and status = 'active' and current_quantity_kg >= v_weight
  returning * into v_lot;
  if not found then
    return 'insufficient';
  end if;
  -- A row left by an interrupted page-side run of an older edition stands; the draw above is the one that counts.
  insert into public.green_bean_transactions (user_id, lot_id, lot_number, bean_name, transaction_type,
                                              transaction_date, quantity_kg, balance_kg, reason, reference_id,
                                              reference_type)
  values (v_log.user_id, v_lot.id, v_lot.lot_number, v_lot.bean_name, 'out', left(v_log.created_at::text, 10)::date,
          v_weight, v_lot.current_quantity_kg,
          '로스팅 배치: ' || coalesce(nullif(v_log.log_name, ''), nullif(v_log.bean_name, ''), 'ID: ' || v_log.id::text),
          v_log.id, 'roasting')
  on conflict (reference_id) where reference_type = 'roasting' do nothing;
  update public.roasting_logs set inventory_synced = true where id = v_log.id;
  return 'drawn';
end
$$;
grant execute on function public.draw_roast_from_lot(uuid, uuid) to authenticated;

-- Deleting a roast whose weight was drawn puts that weight back on its lot and records the return, in the deleting
-- transaction. Definer rights so the return is made whoever deletes (the owner, the service role); it touches
-- only the deleted roast's own lot and ledger. When the whole account goes, its lots go too: nothing to return.
create function crema_private.return_roast_draw() returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_out public.green_bean_transactions;
  v_lot public.green_bean_lots;
begin
  if old.inventory_synced is not true
     or not exists (select 1 from auth.users where id = old.user_id) then
    return null;
  end if;
  select * into v_out from public.green_bean_transactions
   where reference_id = old.id and reference_type = 'roasting' and user_id = old.user_id;
  if not found or exists (select 1 from public.green_bean_transactions
                           where reference_id = old.id and reference_type = 'roasting_delete') then
    return null;
  end if;
  update public.green_bean_lots set current_quantity_kg = current_quantity_kg + v_out.quantity_kg
   where id = v_out.lot_id and user_id = old.user_id
  returning * into v_lot;
  if not found then
    return null;
  end if;
  insert into public.green_bean_transactions (user_id, lot_id, lot_number, bean_name, transaction_type,
                                              transaction_date, quantity_kg, balance_kg, reason, reference_id,
                                              reference_type)
  values (old.user_id, v_lot.id, v_lot.lot_number, v_lot.bean_name, 'adjustment', current_date, v_out.quantity_kg,
          v_lot.current_quantity_kg,
          '로스팅 로그 삭제: ' || coalesce(nullif(old.log_name, ''), nullif(old.bean_name, ''), 'ID: ' || old.id::text),
          old.id, 'roasting_delete');
  return null;
end
$$;
revoke execute on function crema_private.return_roast_draw() from public;

create trigger return_roast_draw after delete on public.roasting_logs
  for each row execute function crema_private.return_roast_draw();
