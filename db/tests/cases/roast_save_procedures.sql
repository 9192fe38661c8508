-- A saved roast is stored once per client_uuid with one stock movement; a charge above the green stock stores
-- nothing; offline roasts are applied one by one and never refused for stock.
select crema_test.new_user('a'), crema_test.new_user('b');
select crema_test.login('a');
insert into public.coffees (id, user_id, name, green_stock, roasted_stock) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('a'), 'Kenya AA', 5, 0),
  ('00000000-0000-0000-0000-0000000000c2', crema_test.uid('a'), 'Low', 0.5, 0);
insert into public.green_bean_lots (id, user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg) values
  ('00000000-0000-0000-0000-0000000000a1', crema_test.uid('a'), 'L1', 'Kenya AA', 10, 10),
  ('00000000-0000-0000-0000-0000000000a2', crema_test.uid('a'), 'L2', 'Kenya AA', 0.5, 0.5);

create temp table saved (label text, answer jsonb);
create function pg_temp.save(p_label text, p_payload jsonb, p_coffee uuid, p_in numeric, p_out numeric) returns jsonb
language sql as $$
  insert into saved values (p_label, public.save_roasting_log_with_stock(p_payload, p_coffee, p_in, p_out, p_payload ->> 'log_name'))
  returning answer
$$;

-- Saved, then the same roast again after a lost answer: one row, one movement, the first row's id.
select pg_temp.save('first', '{"log_name": "Batch 1", "bean_name": "Kenya AA", "input_amount": 1000, "output_amount": 850,
  "first_crack_time": 0, "elapsed_time": 612.6, "is_manual_entry": "yes", "client_uuid": "roast-1",
  "green_bean_lot_id": "00000000-0000-0000-0000-0000000000a1", "bean_id": ""}', '00000000-0000-0000-0000-0000000000c1', 1, 0.85);
select pg_temp.save('again', '{"log_name": "Batch 1", "input_amount": 1000, "output_amount": 850, "client_uuid": "roast-1"}',
                    '00000000-0000-0000-0000-0000000000c1', 1, 0.85);
select crema_test.eq((select answer ->> 'log_id' from saved where label = 'again'),
                     (select answer ->> 'log_id' from saved where label = 'first'), 'second save answers the first id');
select crema_test.eq((select count(*) from public.roasting_logs), 1::bigint, 'one row for one roast');
select crema_test.eq((select (green_stock, roasted_stock)::text from public.coffees where name = 'Kenya AA'), '(4.00,0.85)',
                     'one stock movement');
select crema_test.eq((select string_agg(transaction_type || ' ' || quantity || ' ' || notes, ', ' order by transaction_type desc)
                        from public.stock_transactions), 'use -1.00 로스팅 사용: Batch 1, roast 0.85 로스팅 생산: Batch 1',
                     'two movement rows');
select crema_test.eq((select (first_crack_time, elapsed_time, is_manual_entry, bean_id, inventory_synced)::text
                        from public.roasting_logs), '(,613,f,,t)', 'payload normalised, lot drawn');
select crema_test.eq((select current_quantity_kg from public.green_bean_lots where lot_number = 'L1'), 9.00, 'lot drawn once');

-- More than the green stock: refused, nothing stored.
select crema_test.eq((pg_temp.save('short', '{"log_name": "Too big", "input_amount": 1000, "output_amount": 850, "client_uuid": "roast-2"}',
                                   '00000000-0000-0000-0000-0000000000c2', 1, 0.85) ->> 'error_code'), 'INSUFFICIENT_STOCK',
                     'charge above green stock');
select crema_test.eq((select answer ->> 'error' from saved where label = 'short'), '재고 부족: 현재 0.50kg, 필요량 1.00kg',
                     'shortage message');
select crema_test.eq((select count(*) from public.roasting_logs where client_uuid = 'roast-2'), 0::bigint, 'refused roast not stored');

-- A lot smaller than the charge: the roast is stored, the lot untouched, a warning given.
select crema_test.eq((pg_temp.save('lot', '{"log_name": "Lot short", "input_amount": 1000, "output_amount": 850, "client_uuid": "roast-3",
                                     "green_bean_lot_id": "00000000-0000-0000-0000-0000000000a2"}',
                                   '00000000-0000-0000-0000-0000000000c1', 1, 0.85) ->> 'warning'), 'LOT_INSUFFICIENT',
                     'lot smaller than the charge');
select crema_test.eq((select (current_quantity_kg)::text from public.green_bean_lots where lot_number = 'L2'), '0.50', 'small lot untouched');
select crema_test.eq((select inventory_synced from public.roasting_logs where client_uuid = 'roast-3'), null::boolean,
                     'roast left for the ledger synchronisation');

-- A hidden (discarded) roast moves no stock.
select pg_temp.save('hidden', '{"log_name": "Discarded", "input_amount": 1000, "output_amount": 850, "is_hidden": true, "client_uuid": "roast-4"}',
                    '00000000-0000-0000-0000-0000000000c1', 1, 0.85);
select crema_test.eq((select green_stock from public.coffees where name = 'Kenya AA'), 3.00, 'only the two real roasts moved stock');

-- Another user's coffee or lot cannot be named, nor another user's id planted.
select crema_test.eq((pg_temp.save('planted', jsonb_build_object('user_id', crema_test.uid('b'), 'client_uuid', 'roast-5'), null, null, null)
                      ->> 'success'), 'false', 'payload naming another user');
select crema_test.login('b');
select crema_test.eq((public.save_roasting_log_with_stock('{"client_uuid": "b-1", "input_amount": 100, "output_amount": 80}',
                        '00000000-0000-0000-0000-0000000000c1', 0.1, 0.08) ->> 'success'), 'false', 'b roasts from a''s coffee');
select crema_test.eq((public.save_roasting_log_with_stock('{"client_uuid": "b-2", "green_bean_lot_id": "00000000-0000-0000-0000-0000000000a1"}')
                      ->> 'success'), 'false', 'b draws a''s lot');
select crema_test.eq((public.save_roasting_log_with_stock('{"client_uuid": "roast-1"}') ->> 'duplicate'), null::text,
                     'b''s client_uuid does not collide with a''s');

-- Offline roasts: each on its own, never refused for stock, stored once.
select crema_test.login('a');
create temp table synced as select public.sync_offline_roasting_logs(jsonb_build_array(
  '{"log_name": "Offline 1", "coffee_id": "00000000-0000-0000-0000-0000000000c2", "input_amount": 1000, "output_amount": 850, "client_uuid": "off-1"}'::jsonb,
  '{"log_name": "Broken", "input_amount": "lots", "client_uuid": "off-2"}'::jsonb,
  '{"log_name": "Batch 1 again", "client_uuid": "roast-1"}'::jsonb)) as answer;
select crema_test.eq((select (answer ->> 'success_count', answer ->> 'failed_count',
                              answer #>> '{failed_logs,0,log,client_uuid}')::text from synced), '(2,1,off-2)', 'sync result');
select crema_test.eq((select (green_stock, roasted_stock)::text from public.coffees where name = 'Low'), '(0.00,0.85)',
                     'offline roast kept green stock at zero');
select crema_test.eq((select count(*) from public.roasting_logs where client_uuid in ('off-1', 'off-2', 'roast-1')), 2::bigint,
                     'failed payload stored nothing, known roast not stored again');
