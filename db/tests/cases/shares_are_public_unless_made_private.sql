-- A share inserted without is_public is public and visible to everyone; one inserted as private stays private.
select crema_test.new_user('sharer'), crema_test.new_user('reader');
select crema_test.login('sharer');
insert into public.roasting_logs (id, user_id, log_name) values
  ('00000000-0000-0000-0000-0000000000a1', crema_test.uid('sharer'), 'left out'),
  ('00000000-0000-0000-0000-0000000000a2', crema_test.uid('sharer'), 'made private');
insert into public.shared_profiles (user_id, roasting_log_id, title)
  values (crema_test.uid('sharer'), '00000000-0000-0000-0000-0000000000a1', 'left out');
insert into public.shared_profiles (user_id, roasting_log_id, title, is_public)
  values (crema_test.uid('sharer'), '00000000-0000-0000-0000-0000000000a2', 'made private', false);

select crema_test.login('reader');
select crema_test.eq((select string_agg(title, ',') from public.shared_profiles), 'left out',
                     'another user sees only the share inserted without is_public');
select crema_test.as_anon();
select crema_test.eq((select string_agg(title, ',') from public.shared_profiles), 'left out',
                     'a visitor sees only the share inserted without is_public');
