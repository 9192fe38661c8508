-- Owners cannot write their like, view and download counters; likes are counted as they come and go, views and
-- downloads go up one step per procedure call.
select crema_test.new_user('owner'), crema_test.new_user('fan'), crema_test.new_user('late');
insert into public.shared_profiles (id, user_id, title, is_public) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('owner'), 'public', true),
  ('00000000-0000-0000-0000-0000000000d2', crema_test.uid('owner'), 'private', false);
insert into public.cupping_sessions (id, user_id, is_public)
  values ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('owner'), true);
insert into public.profile_comments (id, profile_id, user_id, content)
  values ('00000000-0000-0000-0000-0000000000e1', '00000000-0000-0000-0000-0000000000d1', crema_test.uid('owner'), 'hi');

select crema_test.login('owner');
select crema_test.fails(format('update public.%I set %I = 999', tbl, col), '42501', tbl || '.' || col || ' by its owner')
  from (values ('shared_profiles', 'like_count'), ('shared_profiles', 'view_count'),
               ('shared_profiles', 'download_count'), ('cupping_sessions', 'likes_count')) v(tbl, col);
select crema_test.fails($$insert into public.shared_profiles (user_id, title, like_count) values (crema_test.uid('owner'), 'x', 5)$$,
                        '42501', 'share inserted with a like count');
select crema_test.fails($$insert into public.profile_comments (profile_id, user_id, content, like_count)
                          values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('owner'), 'x', 5)$$,
                        '42501', 'comment inserted with a like count');
select crema_test.eq(crema_test.rows($$update public.shared_profiles set title = 'renamed'
                                      where id = '00000000-0000-0000-0000-0000000000d2'$$), 1::bigint,
                     'the owner still edits the share');

select crema_test.login('fan');
insert into public.profile_likes (profile_id, user_id) values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'));
insert into public.cupping_likes (cupping_session_id, user_id)
  values ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('fan'));
insert into public.comment_likes (comment_id, user_id) values ('00000000-0000-0000-0000-0000000000e1', crema_test.uid('fan'));
select crema_test.eq(public.increment_shared_profile_view('00000000-0000-0000-0000-0000000000d1'), 1, 'first view');
select crema_test.eq(public.increment_shared_profile_view('00000000-0000-0000-0000-0000000000d1'), 2, 'second view');
select crema_test.eq(public.increment_shared_profile_download('00000000-0000-0000-0000-0000000000d1'), 1, 'download');
select crema_test.login('late');
insert into public.profile_likes (profile_id, user_id) values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('late'));
select crema_test.login('fan');
delete from public.profile_likes;

select crema_test.as_superuser();
select crema_test.eq((select (like_count, view_count, download_count)::text from public.shared_profiles
                      where id = '00000000-0000-0000-0000-0000000000d1'), '(1,2,1)', 'share counters');
select crema_test.eq((select likes_count from public.cupping_sessions), 1, 'cupping like count');
select crema_test.eq((select like_count from public.profile_comments), 1, 'comment like count');
select crema_test.ok(auth.delete_account(crema_test.uid('late')), 'a liker leaves');
select crema_test.eq((select like_count from public.shared_profiles where id = '00000000-0000-0000-0000-0000000000d1'), 0,
                     'the leaver''s like is uncounted');

-- Only shares the caller can see, and only signed in.
select crema_test.login('fan');
select crema_test.eq(public.increment_shared_profile_view('00000000-0000-0000-0000-0000000000d2'), null,
                     'view of another''s private share');
select crema_test.as_anon();
select crema_test.fails($$select public.increment_shared_profile_view('00000000-0000-0000-0000-0000000000d1')$$, '42501',
                        'signed-out view');
