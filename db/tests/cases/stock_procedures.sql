-- Lot receipts, stock changes and roast draw-downs keep every lot equal to its ledger; nobody changes another
-- user's stock; notifications for others are made only in one's own name.
select crema_test.new_user('a'), crema_test.new_user('b');

select crema_test.login('a');
insert into public.coffees (id, user_id, name, green_stock, roasted_stock) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('a'), 'Kenya AA', 4.99, 1);
insert into public.blends (id, user_id, name, stock) values
  ('00000000-0000-0000-0000-0000000000b1', crema_test.uid('a'), 'House', 2);

-- The receipt: lot and its "in" row together, quantities rounded, a blank lot number generated.
select crema_test.eq(public.add_green_bean_lot_with_inbound(jsonb_build_object(
  'lot_number', '', 'coffee_id', '00000000-0000-0000-0000-0000000000c1', 'bean_name', 'Kenya AA',
  'arrival_date', '2026-01-05', 'initial_quantity_kg', 12.346, 'unit_price', 9000)) ->> 'success', 'true',
  'receipt of a new lot');
select crema_test.ok(lot_number ~ ('^LOT' || to_char(current_date, 'YYMMDD') || '-[0-9]{3}$'), 'generated lot number')
  from public.green_bean_lots where bean_name = 'Kenya AA';
select crema_test.eq((initial_quantity_kg, current_quantity_kg)::text, '(12.35,12.35)', 'quantity rounded in both columns')
  from public.green_bean_lots where bean_name = 'Kenya AA';
select crema_test.eq((transaction_type, transaction_date, quantity_kg, balance_kg, total_amount, reason)::text,
                     '(in,2026-01-05,12.35,12.35,111150.00,"신규 입고")', 'receipt row')
  from public.green_bean_transactions;

-- A second active lot for the same coffee: refused by name, nothing stored.
select crema_test.ok(strpos(public.add_green_bean_lot_with_inbound(jsonb_build_object(
  'lot_number', 'LOT-X', 'coffee_id', '00000000-0000-0000-0000-0000000000c1', 'bean_name', 'Kenya AA',
  'initial_quantity_kg', 5)) ->> 'error', 'uniq_green_bean_lots_coffee_id') > 0, 'duplicate coffee link named');
select crema_test.eq(crema_test.rows('select 1 from public.green_bean_lots'), 1::bigint, 'no second lot');
select crema_test.eq(crema_test.rows('select 1 from public.green_bean_transactions'), 1::bigint, 'no second receipt');
-- A bad quantity leaves neither row.
select crema_test.eq(public.add_green_bean_lot_with_inbound(jsonb_build_object(
  'lot_number', 'LOT-Y', 'bean_name', 'Brazil', 'initial_quantity_kg', 0)) ->> 'success', 'false', 'zero quantity');
select crema_test.eq(crema_test.rows($$select 1 from public.green_bean_lots where lot_number = 'LOT-Y'$$), 0::bigint,
                     'refused lot not stored');

-- Withdraw, receive, correct: the procedure's answer is the balance; too much answers no row and changes nothing.
create temp table lot_of_a as select id from public.green_bean_lots where bean_name = 'Kenya AA';
select crema_test.eq((select current_quantity_kg from public.adjust_green_bean_lot_stock((table lot_of_a), -2.35, true)),
                     10.00, 'withdrawal');
select crema_test.eq(crema_test.rows($$select * from public.adjust_green_bean_lot_stock((table lot_of_a), -10.01, true)$$),
                     0::bigint, 'withdrawal past zero answers no row');
select crema_test.fails($$select * from public.adjust_green_bean_lot_stock((table lot_of_a), -10.01, false)$$, '23514',
                        'withdrawal past zero without the guard is refused, not clamped');
select crema_test.eq((select current_quantity_kg from public.adjust_green_bean_lot_stock((table lot_of_a), 5, true)),
                     15.00, 'second receipt');
select crema_test.eq((select current_quantity_kg from public.adjust_green_bean_lot_stock((table lot_of_a), -15, true)),
                     0.00, 'withdrawing exactly the stock leaves zero');
select crema_test.eq(status, 'active', 'a lot at zero stays active') from public.green_bean_lots where id = (table lot_of_a);
select public.adjust_green_bean_lot_stock((table lot_of_a), 6.5, true);

-- A roast draws its lot down once, writes the roasting row and marks itself synced; a second call does nothing.
insert into public.roasting_logs (id, user_id, log_name, bean_name, green_bean_lot_id, input_amount, created_at)
  values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('a'), 'Batch 1', 'Kenya AA', (table lot_of_a), 2504,
          '2026-02-03 10:00+00'),
         ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('a'), 'Batch 2', 'Kenya AA', (table lot_of_a), 9000,
          '2026-02-03 11:00+00');
select crema_test.eq(crema_private.draw_lot_for_roast('00000000-0000-0000-0000-0000000000d1'), 'drawn', 'roast draw-down');
select crema_test.eq(crema_private.draw_lot_for_roast('00000000-0000-0000-0000-0000000000d1'), 'already_synced',
                     'a synced roast is not drawn twice');
select crema_test.eq((transaction_type, quantity_kg, balance_kg, reference_type, reason)::text,
                     '(out,2.50,4.00,roasting,"로스팅 배치: Batch 1")', 'roasting row')
  from public.green_bean_transactions where reference_id = '00000000-0000-0000-0000-0000000000d1';
-- More than the lot holds: the roast stays, unsynced, and the lot is untouched.
select crema_test.eq(crema_private.draw_lot_for_roast('00000000-0000-0000-0000-0000000000d2'), 'insufficient',
                     'roast larger than the lot');
select crema_test.eq(inventory_synced, null::boolean, 'short roast stays unsynced')
  from public.roasting_logs where id = '00000000-0000-0000-0000-0000000000d2';

-- The ledger written by hand for the page's own movements, then the book must balance: receipts and the
-- correction in, withdrawals out.
insert into public.green_bean_transactions (user_id, lot_id, transaction_type, quantity_kg, balance_kg)
  select crema_test.uid('a'), (table lot_of_a), t, q, 0
    from (values ('out', 2.35), ('in', 5.00), ('out', 15.00), ('in', 6.50)) v(t, q);
select crema_test.eq(
  (select sum(case when transaction_type = 'in' then quantity_kg else -quantity_kg end) from public.green_bean_transactions),
  (select current_quantity_kg from public.green_bean_lots where id = (table lot_of_a)), 'lot equals its ledger');

-- Coffee and blend stock: relative and absolute, refused below zero with the dashboard's text.
select crema_test.eq((select green_stock from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1',
                      'green_stock', -4.99, null)), 0.00, 'using exactly the green stock leaves zero');
select crema_test.fails($$select * from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1',
                          'green_stock', -0.01)$$, '23514', 'green stock below zero', '재고는 음수일 수 없습니다.');
select crema_test.eq((select roasted_stock from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1',
                      'roasted_stock', p_absolute => 7.125)), 7.13, 'set roasted stock');
select crema_test.fails($$select * from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1', 'price', 1)$$,
                        '22023', 'only the two stock fields');
select crema_test.fails($$select * from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1', 'green_stock')$$,
                        '22004', 'neither a change nor a figure');
select crema_test.eq((select stock from public.adjust_blend_stock('00000000-0000-0000-0000-0000000000b1', 0.5)), 2.50,
                     'blend receipt');
select crema_test.fails($$select * from public.adjust_blend_stock('00000000-0000-0000-0000-0000000000b1', -3)$$, '23514',
                        'blend below zero');

-- Another user reaches none of it.
select crema_test.login('b');
select crema_test.eq(crema_test.rows($$select * from public.adjust_green_bean_lot_stock(
                       (select id from lot_of_a), 1, true)$$), 0::bigint, 'b adjusts a''s lot');
select crema_test.eq(crema_test.rows($$select * from public.adjust_coffee_stock('00000000-0000-0000-0000-0000000000c1',
                       'green_stock', 1)$$), 0::bigint, 'b adjusts a''s coffee');
select crema_test.eq(crema_test.rows($$select * from public.adjust_blend_stock('00000000-0000-0000-0000-0000000000b1',
                       p_absolute => 100)$$), 0::bigint, 'b sets a''s blend');
select crema_test.eq(public.add_green_bean_lot_with_inbound(jsonb_build_object(
  'coffee_id', '00000000-0000-0000-0000-0000000000c1', 'bean_name', 'stolen link', 'initial_quantity_kg', 1))
  ->> 'success', 'false', 'b links a lot to a''s coffee');
select crema_test.eq(public.add_green_bean_lot_with_inbound(jsonb_build_object(
  'user_id', crema_test.uid('a'), 'bean_name', 'planted lot', 'initial_quantity_kg', 1)) ->> 'success', 'false',
  'b files a lot in a''s name');
select crema_test.eq(crema_private.draw_lot_for_roast('00000000-0000-0000-0000-0000000000d2'), 'no_lot',
                     'b draws a''s roast');
select crema_test.login('a');
select crema_test.eq((select current_quantity_kg from public.green_bean_lots where id = (table lot_of_a)), 4.00,
                     'a''s lot untouched by b');
select crema_test.eq((select (green_stock, roasted_stock)::text from public.coffees), '(0.00,7.13)',
                     'a''s coffee untouched by b');

-- Notifications: one's own stock alerts, and likes or follows only in one's own name.
select crema_test.login('b');
select crema_test.fails($$select public.create_notification(crema_test.uid('a'), 'follow', 'x', 'y',
                          p_actor_id => crema_test.uid('a'))$$, '42501', 'follow notification with a forged actor');
select crema_test.fails($$select public.create_notification(crema_test.uid('a'), 'low_stock', 'x', 'y')$$, '42501',
                        'stock alert for another user');
select crema_test.fails($$select public.create_notification(crema_test.uid('b'), 'anything', 'x', 'y')$$, '22023',
                        'unknown type');
insert into public.user_follows (follower_id, following_id) values (crema_test.uid('b'), crema_test.uid('a'));
select crema_test.eq((public.create_notification(crema_test.uid('a'), 'follow', '새로운 팔로워', 'b',
                       p_actor_id => crema_test.uid('b'))).type, 'follow', 'follow notification in one''s own name');
select crema_test.eq((public.create_notification(crema_test.uid('b'), 'low_stock', '재고 부족 알림', 'm', 'lot',
                       'green_bean')).user_id, crema_test.uid('b'), 'own stock alert');
select crema_test.as_anon();
select crema_test.fails($$select public.create_notification(crema_test.uid('a'), 'system', 'x', 'y')$$, '42501',
                        'signed-out caller');
select crema_test.as_superuser();
select crema_test.eq(crema_test.rows($$select 1 from public.notifications where user_id = crema_test.uid('a')$$),
                     1::bigint, 'only the honest notification reached a');
