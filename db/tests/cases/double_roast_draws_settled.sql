-- A roast an older edition drew twice: the extra draw goes back to the lot, recorded, and the key can be built.
drop index public.green_bean_transactions_roasting_reference_key;
select crema_test.new_user('a');
insert into public.green_bean_lots (id, user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
  values ('00000000-0000-0000-0000-0000000000a1', crema_test.uid('a'), 'LOT1', 'Kenya AA', 30, 25.72);
insert into public.roasting_logs (id, user_id, log_name, input_amount, inventory_synced)
  values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'Batch 1', 2140, true);
insert into public.green_bean_transactions (user_id, lot_id, transaction_type, quantity_kg, balance_kg, reason,
                                            reference_id, reference_type, created_at)
  values (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000a1', 'out', 2.14, 27.86, '로스팅 배치: Batch 1',
          '00000000-0000-0000-0000-0000000000d1', 'roasting', '2026-12-01 09:00+00'),
         (crema_test.uid('a'), '00000000-0000-0000-0000-0000000000a1', 'out', 2.14, 25.72, '로스팅 배치: Batch 1',
          '00000000-0000-0000-0000-0000000000d1', 'roasting', '2026-12-01 09:01+00');

select crema_private.settle_double_roast_draws();
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 27.86, 'extra draw returned');
select crema_test.eq((select string_agg(reference_type || ':' || quantity_kg || ':' || balance_kg, ',' order by created_at, reference_type)
                        from public.green_bean_transactions),
                     'roasting:2.14:27.86,roasting_duplicate:2.14:25.72,roasting_duplicate_return:2.14:27.86',
                     'ledger keeps the first draw, marks the second and records its return');
select crema_private.settle_double_roast_draws();
select crema_test.eq((select current_quantity_kg from public.green_bean_lots), 27.86, 'settled once');
create unique index green_bean_transactions_roasting_reference_key
  on public.green_bean_transactions (reference_id) where reference_type = 'roasting';
