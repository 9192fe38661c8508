-- A notification for somebody else needs the follow, like or comment that links the two users, and says what the
-- system says about it: the actor's name from the profile tables and the type's own texts, whatever the caller
-- sent. Social notifications are limited per actor; stock alerts go only to oneself.
select crema_test.new_user('owner'), crema_test.new_user('fan', '{"nickname": "Fan Name"}'), crema_test.new_user('x');
update public.user_profiles set display_name = 'Fan Display', avatar_url = 'https://img.test/fan.png'
 where id = crema_test.uid('fan');
update public.profiles set avatar_url = 'https://img.test/fan-p.png' where id = crema_test.uid('fan');
insert into public.shared_profiles (id, user_id, title, is_public) values
  ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('owner'), 'Kenya light', true);
insert into public.cupping_sessions (id, user_id, session_name, is_public) values
  ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('owner'), 'Morning table', true);

create temp table sent (what text, n public.notifications);
grant all on sent to authenticated;

select crema_test.login('fan');
-- Nothing links the fan to the owner yet: every social type is refused.
select crema_test.fails(format($$select public.create_notification(%L, %L, 'forged', 'forged', %L, null, %L,
                                  'Somebody Else', 'https://evil.test/a.png')$$,
                               crema_test.uid('owner'), t, rel, crema_test.uid('fan')),
                        '42501', t || ' without its row')
  from (values ('follow', null), ('profile_like', '00000000-0000-0000-0000-0000000000d1'),
               ('profile_comment', '00000000-0000-0000-0000-0000000000d1'),
               ('cupping_like', '00000000-0000-0000-0000-0000000000c1'),
               ('cupping_comment', '00000000-0000-0000-0000-0000000000c1')) v(t, rel);

insert into public.user_follows (follower_id, following_id) values (crema_test.uid('fan'), crema_test.uid('owner'));
insert into public.profile_likes (profile_id, user_id) values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'));
insert into public.cupping_likes (cupping_session_id, user_id)
  values ('00000000-0000-0000-0000-0000000000c1', crema_test.uid('fan'));
insert into public.profile_comments (profile_id, user_id, content)
  values ('00000000-0000-0000-0000-0000000000d1', crema_test.uid('fan'), repeat('가', 55));
insert into public.community_comments (user_id, target_type, target_id, content)
  values (crema_test.uid('fan'), 'cupping_session', '00000000-0000-0000-0000-0000000000c1', 'short');

insert into sent
select t, public.create_notification(crema_test.uid('owner'), t, 'forged title', 'forged message', rel, 'forged',
                                     crema_test.uid('fan'), 'Somebody Else', 'https://evil.test/a.png')
  from (values ('follow', null), ('profile_like', '00000000-0000-0000-0000-0000000000d1'),
               ('profile_comment', '00000000-0000-0000-0000-0000000000d1'),
               ('cupping_like', '00000000-0000-0000-0000-0000000000c1'),
               ('cupping_comment', '00000000-0000-0000-0000-0000000000c1')) v(t, rel);

select crema_test.eq(((n).title, (n).message, (n).actor_name, (n).actor_avatar, (n).related_type, (n).related_id)::text,
                     expected, what)
  from sent join (values
    ('follow', ('새로운 팔로워', 'Fan Name님이 회원님을 팔로우하기 시작했습니다', 'Fan Name', 'https://img.test/fan-p.png',
                null, null)::text),
    ('profile_like', ('새로운 좋아요', 'Fan Display님이 "Kenya light" 프로파일을 좋아합니다', 'Fan Display',
                      'https://img.test/fan.png', 'roasting_profile', '00000000-0000-0000-0000-0000000000d1')::text),
    ('profile_comment', ('새로운 댓글', 'Fan Name님이 "Kenya light"에 댓글을 남겼습니다: "' || repeat('가', 50) || '..."',
                         'Fan Name', 'https://img.test/fan-p.png', 'roasting_profile',
                         '00000000-0000-0000-0000-0000000000d1')::text),
    ('cupping_like', ('새로운 좋아요', 'Fan Name님이 "Morning table" 커핑을 좋아합니다', 'Fan Name',
                      'https://img.test/fan-p.png', 'cupping_session', '00000000-0000-0000-0000-0000000000c1')::text),
    ('cupping_comment', ('새로운 댓글', 'Fan Name님이 "Morning table"에 댓글을 남겼습니다: "short"', 'Fan Name',
                         'https://img.test/fan-p.png', 'cupping_session', '00000000-0000-0000-0000-0000000000c1')::text)
  ) e(what, expected) using (what);

-- Links to somebody else's share, or notifying oneself, prove nothing.
select crema_test.fails(format($$select public.create_notification(%L, 'profile_like', 't', 'm',
                                  '00000000-0000-0000-0000-0000000000d1', null, %L)$$,
                               crema_test.uid('x'), crema_test.uid('fan')), '42501', 'like of a share x does not own');
select crema_test.fails(format($$select public.create_notification(%L, 'follow', 't', 'm', null, null, %L)$$,
                               crema_test.uid('fan'), crema_test.uid('fan')), '42501', 'social notification to oneself');

-- Past the hourly limit of social notifications the actor is refused; stock alerts to oneself are not limited.
select count(public.create_notification(crema_test.uid('owner'), 'follow', '', '', null, null, crema_test.uid('fan')))
  from generate_series(1, 55);
select crema_test.fails(format($$select public.create_notification(%L, 'follow', '', '', null, null, %L)$$,
                               crema_test.uid('owner'), crema_test.uid('fan')), 'PT429', '61st social notification');
select count(public.create_notification(crema_test.uid('fan'), 'low_stock', '재고 부족 알림', 'm', 'lot', 'green_bean'))
  from generate_series(1, 70);
select crema_test.fails(format($$select public.create_notification(%L, 'low_stock', 't', 'm')$$, crema_test.uid('owner')),
                        '42501', 'stock alert for another user');
