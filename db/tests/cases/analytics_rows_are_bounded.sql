-- Rows anyone may write (analytics, diagnostics) are bounded in size and in rows per statement.
select crema_test.as_anon();
insert into public.page_views (path, referrer, user_agent, session_id)
  values (repeat('p', 2048), repeat('r', 2048), repeat('u', 512), repeat('s', 128));
insert into public.funnel_events (event, params) values (repeat('e', 128), jsonb_build_object('k', repeat('v', 8000)));
select crema_test.fails($$insert into public.page_views (path) values (repeat('p', 2049))$$, '23514', 'a long path');
select crema_test.fails($$insert into public.page_views (path, user_agent) values ('/', repeat('u', 513))$$,
                        '23514', 'a long user agent');
select crema_test.fails($$insert into public.funnel_events (event) values (repeat('e', 129))$$, '23514',
                        'a long event name');
select crema_test.fails($$insert into public.diagnostic_events (event, params)
                          values ('x', jsonb_build_object('k', repeat('v', 9000)))$$, '23514', 'large params');
select crema_test.fails($$insert into public.diagnostic_events (event, session_id) values ('x', repeat('s', 129))$$,
                        '23514', 'a long session id');
insert into public.diagnostic_events (event) select 'batch' from generate_series(1, 100);
select crema_test.fails($$insert into public.diagnostic_events (event) select 'batch' from generate_series(1, 101)$$,
                        '54000', 'more than 100 rows in one statement');
select crema_test.as_superuser();
select crema_test.eq((select count(*) from public.diagnostic_events where event = 'batch'), 100::bigint,
                     'the bounded batch is stored');
