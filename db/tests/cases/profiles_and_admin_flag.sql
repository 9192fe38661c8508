-- A new account gets both profile rows named after its nickname; users edit their own names but never the
-- administrator flag, and never somebody else's profile.
select crema_test.new_user('nick', '{"name":"Full Name","nickname":" Nick "}'), crema_test.new_user('plain', '{"name":"Only Name"}');

select crema_test.eq((select full_name from public.profiles where id = crema_test.uid('nick')), 'Nick', 'nickname wins');
select crema_test.eq((select display_name from public.user_profiles where id = crema_test.uid('plain')), 'Only Name',
                     'full name when no nickname');
select crema_test.eq((select is_admin from public.profiles where id = crema_test.uid('nick')), false, 'not an admin');

select crema_test.login('nick');
select crema_test.eq(crema_test.rows($$update public.profiles set full_name = 'Renamed' where id = crema_test.uid('nick')$$),
                     1::bigint, 'rename own profile');
select crema_test.fails($$update public.profiles set is_admin = true where id = crema_test.uid('nick')$$,
                        '42501', 'promote oneself to admin');
select crema_test.fails($$insert into public.profiles (id, is_admin) values (crema_test.uid('nick'), true)$$,
                        '42501', 'insert an admin profile');
select crema_test.eq(crema_test.rows($$update public.profiles set full_name = 'x' where id = crema_test.uid('plain')$$),
                     0::bigint, 'rename another user''s profile');
select crema_test.eq(crema_test.rows($$update public.user_profiles set display_name = 'x' where id = crema_test.uid('plain')$$),
                     0::bigint, 'rename another user''s public profile');
-- The nickname change writes user_profiles as an upsert on id.
insert into public.user_profiles (id, display_name) values (crema_test.uid('nick'), 'Renamed')
  on conflict (id) do update set display_name = excluded.display_name;
select crema_test.eq((select display_name from public.user_profiles where id = crema_test.uid('nick')), 'Renamed',
                     'upserted display name');
select crema_test.fails($$insert into public.user_profiles (id, display_name) values (crema_test.uid('plain'), 'x')
                          on conflict (id) do update set display_name = excluded.display_name$$,
                        '42501', 'upsert another user''s public profile');
-- Administrators are recognised by reading one's own flag.
select crema_test.eq((select is_admin from public.profiles where id = crema_test.uid('nick')), false, 'read own flag');
