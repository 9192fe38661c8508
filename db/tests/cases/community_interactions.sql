-- Likes, bookmarks and comments go only to records the user can see; nobody likes their own record; comments
-- are removed by their author or by the owner of the record they are on.
select crema_test.new_user('author', '{"nickname":"Author"}'), crema_test.new_user('fan'), crema_test.new_user('other');
insert into public.cupping_sessions (id, user_id, bean_name, is_public) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('author'), 'public', true),
  ('00000000-0000-0000-0000-0000000000c2', crema_test.uid('author'), 'private', false);
insert into public.shared_profiles (id, user_id, title, is_public) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('author'), 'public', true),
  ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('author'), 'private', false);

select crema_test.login('fan');
insert into public.cupping_likes (cupping_session_id, user_id)
  values ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('fan'));
select crema_test.fails($$insert into public.cupping_likes (cupping_session_id, user_id)
                          values ('00000000-0000-0000-0000-0000000000c2', crema_test.uid('fan'))$$,
                        '42501', 'like a private record');
insert into public.profile_likes (profile_id, user_id) values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'));
insert into public.profile_bookmarks (profile_id, user_id)
  values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'));
select crema_test.fails($$insert into public.profile_likes (profile_id, user_id)
                          values ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('fan'))$$,
                        '42501', 'like a private share');
select crema_test.eq((select is_liked_by_me and is_bookmarked_by_me from public.shared_profiles_with_users
                      where id = '00000000-0000-0000-0000-0000000000d1'), true, 'flags for the fan');
select crema_test.eq(crema_test.rows('select 1 from public.shared_profiles_with_users'), 1::bigint,
                     'fan lists public shares only');
insert into public.community_comments (id, user_id, target_type, target_id, content)
  values ('00000000-0000-0000-0000-0000000000e1', crema_test.uid('fan'), 'cupping_session',
          '00000000-0000-0000-0000-0000000000c1', 'lovely');
select crema_test.fails($$insert into public.community_comments (user_id, target_type, target_id, content)
                          values (crema_test.uid('fan'), 'cupping_session', '00000000-0000-0000-0000-0000000000c2', 'x')$$,
                        '42501', 'comment on a private record');
select crema_test.fails($$insert into public.community_comments (user_id, target_type, target_id, content)
                          values (crema_test.uid('fan'), 'cupping_session', '00000000-0000-0000-0000-0000000000c1',
                                  repeat('x', 1001))$$,
                        '23514', 'comment over 1000 characters');
insert into public.profile_comments (id, profile_id, user_id, content)
  values ('00000000-0000-0000-0000-0000000000e2', '00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'), 'nice curve');

select crema_test.login('other');
select crema_test.eq(crema_test.rows('select 1 from public.cupping_likes'), 0::bigint, 'other sees the fan''s likes');
select crema_test.eq((select is_liked_by_me from public.shared_profiles_with_users
                      where id = '00000000-0000-0000-0000-0000000000d1'), false, 'flags for another user');
select crema_test.eq(crema_test.rows($$delete from public.community_comments$$), 0::bigint,
                     'other deletes the fan''s comment');
select crema_test.eq(crema_test.rows($$delete from public.profile_comments$$), 0::bigint,
                     'other deletes the fan''s profile comment');

select crema_test.login('author');
select crema_test.fails($$insert into public.cupping_likes (cupping_session_id, user_id)
                          values ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('author'))$$,
                        '42501', 'like own record');
select crema_test.fails($$insert into public.profile_likes (profile_id, user_id)
                          values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('author'))$$,
                        '42501', 'like own share');
-- Deleting a record: its owner first clears the comments on it, whoever wrote them.
select crema_test.eq(crema_test.rows($$delete from public.community_comments
                                      where target_id = '00000000-0000-0000-0000-0000000000c1'$$),
                     1::bigint, 'owner clears comments on the record');
select crema_test.eq(crema_test.rows('delete from public.shared_profiles'), 2::bigint, 'owner deletes the shares');

select crema_test.login('fan');
select crema_test.eq(crema_test.rows('select 1 from public.profile_likes'), 0::bigint, 'likes go with the share');
