-- Follows are made only in one's own name and seen by the two people involved; notifications for others go
-- through the service, and each user reads and marks only their own.
select crema_test.new_user('a'), crema_test.new_user('b'), crema_test.new_user('c');

select crema_test.login('b');
insert into public.user_follows (follower_id, following_id) values (crema_test.uid('b'), crema_test.uid('a'));
select crema_test.fails($$insert into public.user_follows (follower_id, following_id)
                          values (crema_test.uid('b'), crema_test.uid('b'))$$, '23514', 'follow oneself');
select crema_test.fails($$insert into public.user_follows (follower_id, following_id)
                          values (crema_test.uid('b'), crema_test.uid('a'))$$, '23505', 'follow twice');
select crema_test.fails($$insert into public.user_follows (follower_id, following_id)
                          values (crema_test.uid('a'), crema_test.uid('c'))$$, '42501', 'follow in another''s name');
select crema_test.fails($$insert into public.notifications (user_id, type, title)
                          values (crema_test.uid('a'), 'follow', 'spoofed')$$, '42501', 'notify another user directly');
insert into public.notifications (user_id, type, title) values (crema_test.uid('b'), 'low_stock', 'own alert');

select crema_test.login('a');
select crema_test.eq(crema_test.rows($$select 1 from public.user_follows where following_id = crema_test.uid('a')$$),
                     1::bigint, 'a counts followers');
select crema_test.eq(crema_test.rows('select 1 from public.notifications'), 0::bigint, 'a reads b''s notifications');
select crema_test.eq(crema_test.rows('delete from public.user_follows'), 0::bigint, 'a removes b''s follow');

select crema_test.login('c');
select crema_test.eq(crema_test.rows('select 1 from public.user_follows'), 0::bigint, 'c sees a follow between others');

select crema_test.login('b');
select crema_test.eq(crema_test.rows('update public.notifications set is_read = true, read_at = now() where not is_read'),
                     1::bigint, 'b marks own notifications read');
select crema_test.eq(crema_test.rows('delete from public.user_follows'), 1::bigint, 'b unfollows');
