-- Rows pages write but never read back (analytics and diagnostics), and outside-service credentials.
select crema_test.new_user('a'), crema_test.new_user('b');

select crema_test.as_anon();
insert into public.page_views (path, session_id) values ('/ko/login', 's1');
insert into public.diagnostic_events (event, params) values ('port_opened', '{"os":"linux"}');
select crema_test.fails($$insert into public.funnel_events (event, user_id) values ('x', crema_test.uid('a'))$$,
                        '42501', 'anon records an event as a user');
select crema_test.fails('select * from public.page_views', '42501', 'anon reads page views');

select crema_test.login('b');
insert into public.funnel_events (event, user_id) values ('signup_completed', crema_test.uid('b'));
insert into public.diagnostic_events (event) values ('connect_attempt_failed');
select crema_test.fails($$insert into public.page_views (path, user_id) values ('/', crema_test.uid('a'))$$,
                        '42501', 'b records a page view as a');
select crema_test.fails('select * from public.diagnostic_events', '42501', 'b reads diagnostics');
select crema_test.as_superuser();
select crema_test.eq((select user_id from public.diagnostic_events where event = 'connect_attempt_failed'),
                     crema_test.uid('b'), 'diagnostics carry the signed-in user');

-- Credentials: saved by upsert on (user_id, channel), one row per user and channel, hidden from other users.
select crema_test.login('a');
insert into public.channel_connections (user_id, channel, api_key, contract_code, enabled)
  values (crema_test.uid('a'), 'goodsflow', 'key-1', 'contract-1', true)
  on conflict (user_id, channel) do update set api_key = excluded.api_key, contract_code = excluded.contract_code;
insert into public.channel_connections (user_id, channel, api_key, contract_code, enabled)
  values (crema_test.uid('a'), 'goodsflow', 'key-2', 'contract-2', true)
  on conflict (user_id, channel) do update set api_key = excluded.api_key, contract_code = excluded.contract_code;
select crema_test.eq((select api_key from public.channel_connections), 'key-2', 'one upserted row');
select crema_test.login('b');
select crema_test.eq(crema_test.rows('select 1 from public.channel_connections'), 0::bigint, 'b sees a''s connection');
select crema_test.as_superuser();
select crema_test.eq((select api_key from public.channel_connections), 'key-2', 'the service reads the key');
