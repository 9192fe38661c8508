-- Like, view and download counters are the system's: owners write every other column of their rows but not these.
-- Likes are counted by triggers on the like tables; views and downloads go up one step per call of the two
-- procedures below. Tables listed here get column grants: a column added to them later needs its own grant.

-- Insert and update on every column of the table except the counters.
create function crema_private.grant_all_but(tbl regclass, privileges text[], counters text[]) returns void
language plpgsql
as $$
declare
  p text;
  cols text;
begin
  execute format('revoke insert, update on %s from authenticated', tbl);
  foreach p in array privileges loop
    select string_agg(quote_ident(attname), ', ' order by attnum) into cols
      from pg_attribute
     where attrelid = tbl and attnum > 0 and not attisdropped and attname <> all (counters);
    execute format('grant %s (%s) on %s to authenticated', p, cols, tbl);
  end loop;
end
$$;
revoke execute on function crema_private.grant_all_but(regclass, text[], text[]) from public;

select crema_private.grant_all_but('public.shared_profiles', '{insert,update}',
                                   '{like_count,view_count,download_count}');
select crema_private.grant_all_but('public.cupping_sessions', '{insert,update}', '{likes_count}');
select crema_private.grant_all_but('public.profile_comments', '{insert}', '{like_count}');

-- tg_argv: the counted table, its counter column, and the like table's column naming the counted row.
create function crema_private.count_like() returns trigger
language plpgsql
security definer
set search_path = pg_catalog, public
as $$
declare
  counted regclass := tg_argv[0]::regclass;
  target uuid := case when tg_op = 'INSERT' then to_jsonb(new) ->> tg_argv[2]
                      else to_jsonb(old) ->> tg_argv[2] end;
begin
  execute format('update %s set %I = greatest(0, coalesce(%I, 0) + $1) where id = $2', counted, tg_argv[1], tg_argv[1])
    using case when tg_op = 'INSERT' then 1 else -1 end, target;
  return null;
end
$$;

create trigger count_like after insert or delete on public.profile_likes
  for each row execute function crema_private.count_like('public.shared_profiles', 'like_count', 'profile_id');
create trigger count_like after insert or delete on public.cupping_likes
  for each row execute function crema_private.count_like('public.cupping_sessions', 'likes_count', 'cupping_session_id');
create trigger count_like after insert or delete on public.comment_likes
  for each row execute function crema_private.count_like('public.profile_comments', 'like_count', 'comment_id');

update public.shared_profiles p set like_count = (select count(*) from public.profile_likes l where l.profile_id = p.id);
update public.cupping_sessions s
   set likes_count = (select count(*) from public.cupping_likes l where l.cupping_session_id = s.id);
update public.profile_comments c set like_count = (select count(*) from public.comment_likes l where l.comment_id = c.id);

-- One step per call, by any signed-in user, on a share they can see. Answers the new count (null: no such share).
create function public.increment_shared_profile_view(p_id uuid) returns integer
language sql
security definer
set search_path = pg_catalog
as $$
  update public.shared_profiles set view_count = view_count + 1
   where id = p_id and auth.uid() is not null and (is_public or user_id = auth.uid())
  returning view_count
$$;

create function public.increment_shared_profile_download(p_id uuid) returns integer
language sql
security definer
set search_path = pg_catalog
as $$
  update public.shared_profiles set download_count = download_count + 1
   where id = p_id and auth.uid() is not null and (is_public or user_id = auth.uid())
  returning download_count
$$;

grant execute on function public.increment_shared_profile_view(uuid), public.increment_shared_profile_download(uuid)
  to authenticated;
