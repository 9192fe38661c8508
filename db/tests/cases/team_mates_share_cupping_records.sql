-- Team mates read each other's cupping records; outsiders do not. Membership is claimed only by a team's creator,
-- a team has one owner, and only the owner manages the team.
select crema_test.new_user('owner'), crema_test.new_user('mate'), crema_test.new_user('outsider');

select crema_test.login('owner');
insert into public.teams (id, name, created_by)
  values ('00000000-0000-0000-0000-00000000000a', 'Roastery', crema_test.uid('owner'));
insert into public.team_members (team_id, user_id, role)
  values ('00000000-0000-0000-0000-00000000000a', crema_test.uid('owner'), 'owner');
insert into public.cupping_sessions (user_id, bean_name) values (crema_test.uid('owner'), 'owner private');
insert into public.team_invites (team_id, email, invited_by)
  values ('00000000-0000-0000-0000-00000000000a', 'mate@test.local', crema_test.uid('owner'));

-- The invitation is accepted by the service, which adds the member.
select crema_test.as_superuser();
insert into public.team_members (team_id, user_id) values ('00000000-0000-0000-0000-00000000000a', crema_test.uid('mate'));

select crema_test.login('mate');
insert into public.cupping_sessions (user_id, bean_name) values (crema_test.uid('mate'), 'mate private');
select crema_test.eq(crema_test.rows('select 1 from public.cupping_sessions'), 2::bigint, 'mate sees both records');
select crema_test.eq(crema_test.rows('select 1 from public.team_members'), 2::bigint, 'mate sees the members');
select crema_test.eq(crema_test.rows('select 1 from public.team_invites'), 0::bigint, 'mate sees no invitations');
select crema_test.eq(crema_test.rows($$update public.cupping_sessions set notes = 'x' where bean_name = 'owner private'$$),
                     0::bigint, 'mate edits the owner''s record');
select crema_test.eq(crema_test.rows('delete from public.teams'), 0::bigint, 'mate deletes the team');
select crema_test.eq(crema_test.rows($$delete from public.team_members where user_id = crema_test.uid('owner')$$),
                     0::bigint, 'mate removes the owner');
select crema_test.fails($$insert into public.team_members (team_id, user_id, role)
                          values ('00000000-0000-0000-0000-00000000000a', crema_test.uid('mate'), 'owner')$$,
                        '42501', 'mate makes themselves a second owner');

select crema_test.login('outsider');
select crema_test.eq(crema_test.rows('select 1 from public.cupping_sessions'), 0::bigint, 'outsider sees records');
select crema_test.eq(crema_test.rows('select 1 from public.teams'), 0::bigint, 'outsider sees the team');
select crema_test.fails($$insert into public.team_members (team_id, user_id, role)
                          values ('00000000-0000-0000-0000-00000000000a', crema_test.uid('outsider'), 'member')$$,
                        '42501', 'outsider joins without an invitation');
select crema_test.fails($$insert into public.team_members (team_id, user_id, role)
                          values ('00000000-0000-0000-0000-00000000000a', crema_test.uid('outsider'), 'owner')$$,
                        '42501', 'outsider claims the team');

-- Even the service cannot give a team two owners.
select crema_test.as_superuser();
select crema_test.fails($$update public.team_members set role = 'owner' where user_id = crema_test.uid('mate')$$,
                        '23505', 'second owner', 'team_members_one_owner_key');

-- The owner removes the mate, who then loses sight of the owner's records.
select crema_test.login('owner');
select crema_test.eq(crema_test.rows('select 1 from public.team_invites'), 1::bigint, 'owner sees invitations');
select crema_test.eq(crema_test.rows($$delete from public.team_members where user_id = crema_test.uid('mate')$$),
                     1::bigint, 'owner removes the mate');
select crema_test.login('mate');
select crema_test.eq((select string_agg(bean_name, ',') from public.cupping_sessions), 'mate private',
                     'former mate sees only own record');
