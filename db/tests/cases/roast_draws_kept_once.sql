-- A roast's green weight leaves its lot once and comes back once when the roast is deleted.
select crema_test.new_user('a');
select crema_test.login('a');
insert into public.green_bean_lots (id, user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
  values ('00000000-0000-0000-0000-0000000000a1', crema_test.uid('a'), 'LOT1', 'Kenya AA', 30, 30);
insert into public.roasting_logs (id, user_id, log_name, bean_name, input_amount, created_at) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'Batch 1', 'Kenya AA', 2135, '2026-12-01 09:00+00'),
  ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('a'), 'Never drawn', 'Kenya AA', 1000, now()),
  ('00000000-0000-0000-0000-0000000000d3', crema_test.uid('a'), 'Discarded', 'Kenya AA', 1000, now());
update public.roasting_logs set is_hidden = true where id = '00000000-0000-0000-0000-0000000000d3';

-- The synchronisation's draw: 2,135 g is 2.14 kg, recorded with the balance it left; a second call draws nothing.
select crema_test.eq(public.draw_roast_from_lot('00000000-0000-0000-0000-0000000000d1',
                                                '00000000-0000-0000-0000-0000000000a1'), 'drawn', 'first draw');
select crema_test.eq(public.draw_roast_from_lot('00000000-0000-0000-0000-0000000000d1',
                                                '00000000-0000-0000-0000-0000000000a1'), 'already_synced', 'second draw');
select crema_test.eq(public.draw_roast_from_lot('00000000-0000-0000-0000-0000000000d3',
                                                '00000000-0000-0000-0000-0000000000a1'), 'not_found', 'hidden roast');
select crema_test.eq((transaction_type, transaction_date, quantity_kg, balance_kg, reason)::text,
                     '(out,2026-12-01,2.14,27.86,"로스팅 배치: Batch 1")', 'roasting row')
  from public.green_bean_transactions where reference_type = 'roasting';
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 27.86, 'lot drawn once');
select crema_test.eq((select inventory_synced from public.roasting_logs where log_name = 'Batch 1'), true, 'marked');

-- A second roasting row for the same roast is refused by the key, whoever writes it.
select crema_test.fails($$insert into public.green_bean_transactions (user_id, lot_id, transaction_type, quantity_kg,
                            balance_kg, reference_id, reference_type)
                          values (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000a1', 'out', 2.14, 25.72,
                                  '00000000-0000-0000-0000-0000000000d1', 'roasting')$$,
                        '23505', 'second roasting row of one roast', 'green_bean_transactions_roasting_reference_key');

-- Deleting the drawn roast returns its weight with a "roasting_delete" row; a roast never drawn returns nothing.
delete from public.roasting_logs where id in ('00000000-0000-0000-0000-0000000000d1', '00000000-0000-0000-0000-0000000000d2');
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 30.00, 'weight back on the lot');
select crema_test.eq((transaction_type, quantity_kg, balance_kg, reference_id, reason)::text,
                     '(adjustment,2.14,30.00,00000000-0000-0000-0000-0000000000d1,"로스팅 로그 삭제: Batch 1")',
                     'return row')
  from public.green_bean_transactions where reference_type = 'roasting_delete';
select crema_test.eq(crema_test.rows('select 1 from public.green_bean_transactions'), 2::bigint, 'out and return only');

-- A roast saved through the save procedure is returned the same way.
select crema_test.eq(public.save_roasting_log_with_stock(
  jsonb_build_object('log_name', 'Saved', 'bean_name', 'Kenya AA', 'input_amount', 5000,
                     'green_bean_lot_id', '00000000-0000-0000-0000-0000000000a1'), null, null, null) ->> 'success',
  'true', 'save with lot');
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 25.00, 'save drew the lot');
delete from public.roasting_logs where log_name = 'Saved';
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 30.00, 'deleted saved roast returned');
