-- For a spread of owned tables: another user cannot see, change, delete or claim the owner's rows, and cannot
-- write a row in the owner's name; the owner can do all of it.
select crema_test.new_user('a'), crema_test.new_user('b');

do $$
declare
  c record;
  a uuid := crema_test.uid('a');
  b uuid := crema_test.uid('b');
  a_row uuid;
  b_row uuid;
  by_id text;
begin
  for c in
    select * from (values
      ('roasting_logs', '{"log_name":"r1","client_uuid":"c1"}', '{}'),
      ('coffees', '{"name":"Kenya AA","green_stock":3}', '{}'),
      ('green_bean_lots', '{"lot_number":"LOT1","bean_name":"Kenya","initial_quantity_kg":10,"current_quantity_kg":10}', '{}'),
      ('user_settings', '{"low_stock_threshold_kg":3}', '{}'),
      ('orders', '{"product_name":"Drip bag","quantity":1}', '{}'),
      ('notifications', '{"type":"system","title":"hello"}', '{}'),
      ('cupping_sessions', '{"bean_name":"Kenya","is_public":false}', '{}'),
      ('roaster_machines', '{"name":"Mine"}', '{}'),
      ('live_sessions', '{"share_token":"aaaaaaaaaaaaaaaaaaaaaaaa"}', '{"share_token":"bbbbbbbbbbbbbbbbbbbbbbbb"}'),
      ('delivery_entries', '{"delivery_number":"DLV240101-001","subtotal":100,"total_amount":110}', '{}'),
      ('shared_profiles', '{"title":"private share","is_public":false}', '{}'),
      ('products', '{"product_code":"PRD0001","name":"House blend"}', '{}')
    ) t(tbl, payload, b_extra)
  loop
    perform crema_test.login('a');
    a_row := crema_test.insert_row(c.tbl, c.payload::jsonb || jsonb_build_object('user_id', a));
    by_id := format('public.%I where id = %L', c.tbl, a_row);

    -- Writes that read no column: any column read (WHERE, SET user_id = user_id) brings in the select policy,
    -- which would hide the row by itself, so only these show each command's own policy.
    perform crema_test.login('b');
    perform crema_test.eq(crema_test.rows('select 1 from ' || by_id), 0::bigint, c.tbl || ': B reads A''s row');
    perform crema_test.eq(crema_test.rows(format('update public.%I set user_id = %L', c.tbl, a)), 0::bigint,
                          c.tbl || ': B updates A''s row');
    perform crema_test.eq(crema_test.rows(format('delete from public.%I', c.tbl)), 0::bigint,
                          c.tbl || ': B deletes A''s row');
    perform crema_test.fails(crema_test.insert_sql(c.tbl, c.payload::jsonb || jsonb_build_object('user_id', a)),
                             '42501', c.tbl || ': B inserts a row with A''s user_id', 'row-level security');
    b_row := crema_test.insert_row(c.tbl, c.payload::jsonb || c.b_extra::jsonb || jsonb_build_object('user_id', b));
    perform crema_test.fails(format('update public.%I set user_id = %L', c.tbl, a),
                             '42501', c.tbl || ': B hands a row over to A', 'row-level security');

    perform crema_test.login('a');
    perform crema_test.eq(crema_test.rows('select 1 from ' || by_id), 1::bigint, c.tbl || ': A reads own row');
    perform crema_test.eq(crema_test.rows(format('select 1 from public.%I where id = %L', c.tbl, b_row)), 0::bigint,
                          c.tbl || ': A reads B''s row');
    perform crema_test.eq(crema_test.rows('delete from ' || by_id), 1::bigint, c.tbl || ': A deletes own row');
  end loop;
end
$$;

-- Signed out, owned tables are closed altogether.
select crema_test.as_anon();
select crema_test.fails('select * from public.roasting_logs', '42501', 'anon reads roasting_logs');
select crema_test.fails('select * from public.live_sessions', '42501', 'anon reads live_sessions');
select crema_test.fails($$insert into public.coffees (user_id, name) values (crema_test.uid('a'), 'x')$$,
                        '42501', 'anon inserts a coffee');
