-- Signed-out visitors see exactly what the community and public pages show: public records, their comments,
-- author names, the active archive entries and the flavour vocabulary.
select crema_test.new_user('a', '{"nickname":"Roaster A"}'), crema_test.new_user('b');

insert into public.cupping_sessions (id, user_id, bean_name, is_public) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('a'), 'public cup', true),
  ('00000000-0000-0000-0000-0000000000c2', crema_test.uid('a'), 'private cup', false);
insert into public.community_comments (user_id, target_type, target_id, content) values
  (crema_test.uid('b'), 'cupping_session', '00000000-0000-0000-0000-0000000000c1', 'nice'),
  (crema_test.uid('a'), 'cupping_session', '00000000-0000-0000-0000-0000000000c2', 'note to self');
insert into public.shared_profiles (user_id, title, is_public) values
  (crema_test.uid('a'), 'public share', true),
  (crema_test.uid('a'), 'private share', false);
insert into public.profile_comments (profile_id, user_id, content)
  select id, crema_test.uid('b'), 'comment on ' || title from public.shared_profiles;
insert into public.green_beans (slug, name, is_active) values ('on-sale', 'Yirgacheffe', true), ('gone', 'Old', false);
insert into public.flavor_tags (name_en, name_ko, category) values ('Test Blossom', '테스트 꽃', 'floral');

select crema_test.as_anon();
select crema_test.eq(crema_test.rows('select 1 from public.cupping_sessions'), 1::bigint, 'public cupping rows');
select crema_test.eq((select bean_name from public.cupping_sessions), 'public cup', 'the public cupping row');
select crema_test.eq((select string_agg(content, ',') from public.community_comments), 'nice',
                     'comments of public records only');
select crema_test.eq((select string_agg(title, ',') from public.shared_profiles), 'public share', 'public shares');
select crema_test.eq((select string_agg(title || ':' || coalesce(display_name, '?'), ',')
                      from public.shared_profiles_with_users), 'public share:Roaster A',
                     'share list with the author''s name');
select crema_test.eq((select string_agg(content, ',') from public.profile_comments), 'comment on public share',
                     'comments of public shares only');
select crema_test.eq((select string_agg(slug, ',') from public.green_beans), 'on-sale', 'active archive entries');
select crema_test.eq(crema_test.rows('select 1 from public.flavor_tags where name_en = ''Test Blossom'''), 1::bigint,
                     'flavour vocabulary');
select crema_test.eq((select full_name from public.profiles where id = crema_test.uid('a')), 'Roaster A',
                     'author names');
select crema_test.fails('select is_admin from public.profiles', '42501', 'anon reads the admin flag');
select crema_test.fails('select * from public.notifications', '42501', 'anon reads notifications');
select crema_test.fails('select * from public.user_follows', '42501', 'anon reads follows');
select crema_test.fails($$insert into public.community_comments (user_id, target_type, target_id, content)
                          values (crema_test.uid('a'), 'cupping_session', '00000000-0000-0000-0000-0000000000c1', 'x')$$,
                        '42501', 'anon comments');

-- A record switched back to private disappears with its comments.
select crema_test.as_superuser();
update public.cupping_sessions set is_public = false where id = '00000000-0000-0000-0000-0000000000c1';
select crema_test.as_anon();
select crema_test.eq(crema_test.rows('select 1 from public.cupping_sessions'), 0::bigint, 'record made private');
select crema_test.eq(crema_test.rows('select 1 from public.community_comments'), 0::bigint,
                     'comments of a record made private');
