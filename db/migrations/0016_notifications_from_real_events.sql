-- A notification to somebody else tells of something that happened: the follow, like or comment row linking the two
-- users must exist, and what the notification says is built here from that row and the actor's profile, never
-- taken from the caller. Social notifications are limited per actor; alerts about one's own stock go only to
-- oneself and are not limited.

create function crema_private.comment_preview(p_content text) returns text
language sql immutable
set search_path = pg_catalog
as $$
  select left(p_content, 50) || case when char_length(p_content) > 50 then '...' else '' end
$$;

create function crema_private.full_name_of(p_user uuid) returns text
language sql stable
set search_path = pg_catalog
as $$
  select coalesce((select nullif(btrim(full_name), '') from public.profiles where id = p_user), '익명')
$$;

create or replace function public.create_notification(p_user_id uuid, p_type text, p_title text, p_message text,
                                                      p_related_id text default null,
                                                      p_related_type text default null,
                                                      p_actor_id uuid default null, p_actor_name text default null,
                                                      p_actor_avatar text default null)
returns public.notifications
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  -- Social notifications one user may cause in an hour (a like, unlike and like again counts each time).
  c_social_per_hour constant integer := 60;
  v_caller uuid := auth.uid();
  v_related uuid;
  v_subject text;     -- the profile's or cupping record's title
  v_comment text;
  v_name text;
  v_avatar text;
  v_row public.notifications;
begin
  if v_caller is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;

  if p_type in ('low_stock', 'system', 'price_alert') then
    if p_user_id is distinct from v_caller then
      raise exception 'a % notification can only be made for yourself', p_type using errcode = '42501';
    end if;
    insert into public.notifications (user_id, type, title, message, related_id, related_type)
    values (v_caller, p_type, p_title, p_message, p_related_id, p_related_type)
    returning * into v_row;
    return v_row;
  end if;

  if p_type not in ('profile_like', 'profile_comment', 'cupping_like', 'cupping_comment', 'follow') then
    raise exception 'unknown notification type %', coalesce(p_type, 'null') using errcode = '22023';
  end if;
  if p_actor_id is distinct from v_caller or p_user_id is null or p_user_id = v_caller then
    raise exception 'a % notification is made by its actor for somebody else', p_type using errcode = '42501';
  end if;
  if p_type <> 'follow' then
    begin
      v_related := p_related_id::uuid;
    exception when invalid_text_representation then
      v_related := null;
    end;
  end if;

  if p_type = 'follow' then
    perform 1 from public.user_follows where follower_id = v_caller and following_id = p_user_id;
  elsif p_type = 'profile_like' then
    select p.title into v_subject from public.shared_profiles p
     where p.id = v_related and p.user_id = p_user_id
       and exists (select 1 from public.profile_likes l where l.profile_id = p.id and l.user_id = v_caller);
  elsif p_type = 'profile_comment' then
    select p.title, c.content into v_subject, v_comment
      from public.shared_profiles p join public.profile_comments c on c.profile_id = p.id
     where p.id = v_related and p.user_id = p_user_id and c.user_id = v_caller
     order by c.created_at desc limit 1;
  elsif p_type = 'cupping_like' then
    select coalesce(nullif(s.session_name, ''), s.bean_name, '') into v_subject from public.cupping_sessions s
     where s.id = v_related and s.user_id = p_user_id
       and exists (select 1 from public.cupping_likes l where l.cupping_session_id = s.id and l.user_id = v_caller);
  else
    select coalesce(nullif(s.session_name, ''), s.bean_name, ''), c.content into v_subject, v_comment
      from public.cupping_sessions s
      join public.community_comments c on c.target_type = 'cupping_session' and c.target_id = s.id
     where s.id = v_related and s.user_id = p_user_id and c.user_id = v_caller
     order by c.created_at desc limit 1;
  end if;
  if not found then
    raise exception 'no % links you to this user', p_type using errcode = '42501';
  end if;

  if (select count(*) from public.notifications
       where actor_id = v_caller and created_at > now() - interval '1 hour'
         and type in ('profile_like', 'profile_comment', 'cupping_like', 'cupping_comment', 'follow'))
     >= c_social_per_hour then
    raise exception 'too many notifications: rate limit reached, try again later' using errcode = 'PT429';
  end if;

  if p_type = 'profile_like' then
    select coalesce(nullif(btrim(display_name), ''), '익명'), avatar_url into v_name, v_avatar
      from public.user_profiles where id = v_caller;
    v_name := coalesce(v_name, '익명');
  else
    v_name := crema_private.full_name_of(v_caller);
    select avatar_url into v_avatar from public.profiles where id = v_caller;
  end if;

  insert into public.notifications (user_id, type, title, message, related_id, related_type, actor_id, actor_name,
                                    actor_avatar)
  values (p_user_id, p_type,
          case when p_type = 'follow' then '새로운 팔로워'
               when p_type like '%_like' then '새로운 좋아요'
               else '새로운 댓글' end,
          case p_type
            when 'follow' then v_name || '님이 회원님을 팔로우하기 시작했습니다'
            when 'profile_like' then v_name || '님이 "' || v_subject || '" 프로파일을 좋아합니다'
            when 'cupping_like' then v_name || '님이 "' || v_subject || '" 커핑을 좋아합니다'
            else v_name || '님이 "' || v_subject || '"에 댓글을 남겼습니다: "'
                 || crema_private.comment_preview(v_comment) || '"' end,
          case when p_type <> 'follow' then v_related::text end,
          case when p_type like 'profile_%' then 'roasting_profile'
               when p_type like 'cupping_%' then 'cupping_session' end,
          v_caller, v_name, v_avatar)
  returning * into v_row;
  return v_row;
end
$$;

grant execute on function crema_private.comment_preview(text), crema_private.full_name_of(uuid) to authenticated;

-- Counting an actor's recent notifications; also serves the actor key's deletes.
drop index public.notifications_actor_idx;
create index notifications_actor_created_idx on public.notifications (actor_id, created_at);
