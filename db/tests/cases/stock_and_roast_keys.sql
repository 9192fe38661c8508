-- The unique rules the save and stock paths rely on.
select crema_test.new_user('a'), crema_test.new_user('b');

select crema_test.login('a');
insert into public.coffees (id, user_id, name) values
  ('00000000-0000-0000-0000-0000000000f1', crema_test.uid('a'), 'Kenya AA'),
  ('00000000-0000-0000-0000-0000000000f2', crema_test.uid('a'), 'Brazil');

-- One active lot per coffee; a depleted or expired one no longer blocks a new lot.
insert into public.green_bean_lots (id, user_id, lot_number, coffee_id, bean_name, initial_quantity_kg,
                                    current_quantity_kg)
  values ('00000000-0000-0000-0000-0000000000a1', crema_test.uid('a'), 'LOT1', '00000000-0000-0000-0000-0000000000f1',
          'Kenya AA', 10, 10);
select crema_test.fails($$insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_name,
                            initial_quantity_kg, current_quantity_kg)
                          values (crema_test.uid('a'), 'LOT2', '00000000-0000-0000-0000-0000000000f1', 'Kenya AA', 5, 5)$$,
                        '23505', 'second active lot for one coffee', 'uniq_green_bean_lots_coffee_id');
update public.green_bean_lots set status = 'depleted', current_quantity_kg = 0
  where id = '00000000-0000-0000-0000-0000000000a1';
insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_name, initial_quantity_kg, current_quantity_kg)
  values (crema_test.uid('a'), 'LOT2', '00000000-0000-0000-0000-0000000000f1', 'Kenya AA', 5, 5);
select crema_test.fails($$update public.green_bean_lots set status = 'active'
                          where id = '00000000-0000-0000-0000-0000000000a1'$$,
                        '23505', 'reactivating the old lot beside the new one', 'uniq_green_bean_lots_coffee_id');
insert into public.green_bean_lots (user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
  values (crema_test.uid('a'), 'LOT3', 'unlinked', 1, 1), (crema_test.uid('a'), 'LOT4', 'unlinked', 1, 1);
select crema_test.fails($$update public.green_bean_lots set current_quantity_kg = -0.01 where lot_number = 'LOT3'$$,
                        '23514', 'lot stock below zero');

-- A roast's client_uuid is stored once per user, and users do not collide.
insert into public.roasting_logs (user_id, client_uuid) values (crema_test.uid('a'), 'roast-1');
select crema_test.fails($$insert into public.roasting_logs (user_id, client_uuid) values (crema_test.uid('a'), 'roast-1')$$,
                        '23505', 'same roast saved twice', 'roasting_logs_user_client_uuid_key');
insert into public.roasting_logs (user_id, client_uuid) values (crema_test.uid('a'), null), (crema_test.uid('a'), null);

-- One reference roast per coffee.
insert into public.roasting_logs (user_id, coffee_id, is_target_profile)
  values (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000f1', true),
         (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000f2', true);
select crema_test.fails($$insert into public.roasting_logs (user_id, coffee_id, is_target_profile)
                          values (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000f1', true)$$,
                        '23505', 'second reference roast of a coffee');

-- One share per roast log.
insert into public.shared_profiles (id, user_id, roasting_log_id, title)
  select '00000000-0000-0000-0000-0000000000e1', user_id, id, 'share' from public.roasting_logs where client_uuid = 'roast-1';
select crema_test.fails($$insert into public.shared_profiles (user_id, roasting_log_id, title)
                          select user_id, id, 'again' from public.roasting_logs where client_uuid = 'roast-1'$$,
                        '23505', 'second share of one roast');

select crema_test.login('b');
insert into public.roasting_logs (user_id, client_uuid) values (crema_test.uid('b'), 'roast-1');

-- Settings: one row per user, written by upsert on user_id, with updated_at kept by the database.
select crema_test.login('a');
insert into public.user_settings (user_id, low_stock_threshold_kg, updated_at) values (crema_test.uid('a'), 4, '2000-01-01');
select crema_test.fails($$insert into public.user_settings (user_id) values (crema_test.uid('a'))$$,
                        '23505', 'second settings row');
insert into public.user_settings (user_id, low_stock_threshold_kg) values (crema_test.uid('a'), 7)
  on conflict (user_id) do update set low_stock_threshold_kg = excluded.low_stock_threshold_kg;
select crema_test.eq((select low_stock_threshold_kg from public.user_settings), 7.00::numeric, 'upserted threshold');
select crema_test.ok((select updated_at > '2001-01-01' from public.user_settings), 'updated_at follows the write');
select crema_test.eq((select notification_enabled from public.user_settings), true, 'notifications default on');
