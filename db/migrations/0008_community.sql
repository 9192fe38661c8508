-- Community: shared roast profiles with likes, bookmarks, downloads and comments, comments on public cupping
-- records, follows and notifications.

create table public.shared_profiles (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  roasting_log_id uuid references public.roasting_logs (id) on delete set null,
  title text not null check (btrim(title) <> ''),
  description text,
  bean_name text,
  roast_level text,
  tags text[],
  is_public boolean not null default false,
  roast_data jsonb not null default '{}'::jsonb,
  like_count integer not null default 0,
  view_count integer not null default 0,
  download_count integer not null default 0,
  created_at timestamptz not null default now(),
  constraint shared_profiles_user_log_key unique (user_id, roasting_log_id)
);
create index shared_profiles_public_created_idx on public.shared_profiles (created_at desc) where is_public;
create index shared_profiles_public_likes_idx on public.shared_profiles (like_count desc, created_at desc)
  where is_public;
create index shared_profiles_log_idx on public.shared_profiles (roasting_log_id);
select crema_private.protect_owned('public.shared_profiles');
grant select on public.shared_profiles to anon;
create policy public_select on public.shared_profiles for select to anon, authenticated using (is_public);

-- A like or bookmark is one row per user and profile; only profiles the user can see are targets, and a user
-- cannot like their own.
create table public.profile_likes (
  profile_id uuid not null references public.shared_profiles (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (profile_id, user_id)
);
create index profile_likes_user_idx on public.profile_likes (user_id);

create table public.profile_bookmarks (
  profile_id uuid not null references public.shared_profiles (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (profile_id, user_id)
);
create index profile_bookmarks_user_idx on public.profile_bookmarks (user_id);

-- Every download is recorded, repeated ones too.
create table public.profile_downloads (
  id uuid primary key default gen_random_uuid(),
  profile_id uuid not null references public.shared_profiles (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);
create index profile_downloads_profile_idx on public.profile_downloads (profile_id);
create index profile_downloads_user_idx on public.profile_downloads (user_id);

do $$
declare
  t text;
begin
  foreach t in array array['profile_likes', 'profile_bookmarks', 'profile_downloads'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('grant select, insert, delete on public.%I to authenticated', t);
    execute format('create policy own_select on public.%I for select to authenticated '
                   'using (user_id = (select auth.uid()))', t);
    execute format('create policy own_delete on public.%I for delete to authenticated '
                   'using (user_id = (select auth.uid()))', t);
  end loop;
end
$$;
create policy own_insert on public.profile_likes for insert to authenticated
  with check (
    user_id = (select auth.uid())
    and exists (select 1 from public.shared_profiles p
                where p.id = profile_id and p.is_public and p.user_id <> (select auth.uid())));
create policy own_insert on public.profile_bookmarks for insert to authenticated
  with check (user_id = (select auth.uid())
              and exists (select 1 from public.shared_profiles p where p.id = profile_id));
create policy own_insert on public.profile_downloads for insert to authenticated
  with check (user_id = (select auth.uid())
              and exists (select 1 from public.shared_profiles p where p.id = profile_id));

-- The lists read this; the curve (roast_data) is left out and read from the table for one profile at a time.
create view public.shared_profiles_with_users with (security_invoker = true) as
select
  sp.id, sp.user_id, sp.roasting_log_id, sp.title, sp.description, sp.bean_name, sp.roast_level, sp.tags,
  sp.is_public, sp.like_count, sp.view_count, sp.download_count, sp.created_at,
  up.display_name, up.avatar_url,
  exists (select 1 from public.profile_likes l where l.profile_id = sp.id and l.user_id = auth.uid())
    as is_liked_by_me,
  exists (select 1 from public.profile_bookmarks b where b.profile_id = sp.id and b.user_id = auth.uid())
    as is_bookmarked_by_me
from public.shared_profiles sp
left join public.user_profiles up on up.id = sp.user_id;
grant select on public.shared_profiles_with_users to anon, authenticated;

-- Comments are readable wherever their profile is; the author may delete their own.
create table public.profile_comments (
  id uuid primary key default gen_random_uuid(),
  profile_id uuid not null references public.shared_profiles (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  content text not null check (btrim(content) <> ''),
  parent_id uuid references public.profile_comments (id) on delete cascade,
  like_count integer not null default 0,
  created_at timestamptz not null default now()
);
create index profile_comments_profile_idx on public.profile_comments (profile_id, created_at desc);
create index profile_comments_parent_idx on public.profile_comments (parent_id);
create index profile_comments_user_idx on public.profile_comments (user_id);

alter table public.profile_comments enable row level security;
grant select on public.profile_comments to anon;
grant select, insert, delete on public.profile_comments to authenticated;
create policy visible_select on public.profile_comments for select to anon, authenticated
  using (exists (select 1 from public.shared_profiles p where p.id = profile_id));
create policy own_insert on public.profile_comments for insert to authenticated
  with check (user_id = (select auth.uid())
              and exists (select 1 from public.shared_profiles p where p.id = profile_id));
create policy own_delete on public.profile_comments for delete to authenticated
  using (user_id = (select auth.uid()));

create table public.comment_likes (
  comment_id uuid not null references public.profile_comments (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (comment_id, user_id)
);
create index comment_likes_user_idx on public.comment_likes (user_id);

alter table public.comment_likes enable row level security;
grant select, insert, delete on public.comment_likes to authenticated;
create policy own_select on public.comment_likes for select to authenticated using (user_id = (select auth.uid()));
create policy own_insert on public.comment_likes for insert to authenticated
  with check (user_id = (select auth.uid())
              and exists (select 1 from public.profile_comments c where c.id = comment_id));
create policy own_delete on public.comment_likes for delete to authenticated using (user_id = (select auth.uid()));

-- Comments on other records (today: public cupping records). target_id names a row of the table target_type
-- stands for, so it has no foreign key; visibility follows the target's own row policies.
create table public.community_comments (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  target_type text not null check (target_type in ('cupping_session')),
  target_id uuid not null,
  content text not null check (btrim(content) <> '' and char_length(content) <= 1000),
  created_at timestamptz not null default now()
);
create index community_comments_target_idx on public.community_comments (target_type, target_id, created_at desc);
create index community_comments_user_idx on public.community_comments (user_id);

alter table public.community_comments enable row level security;
grant select on public.community_comments to anon;
grant select, insert, delete on public.community_comments to authenticated;
create policy visible_select on public.community_comments for select to anon, authenticated
  using (target_type = 'cupping_session'
         and exists (select 1 from public.cupping_sessions c where c.id = target_id));
create policy own_select on public.community_comments for select to authenticated
  using (user_id = (select auth.uid()));
create policy own_insert on public.community_comments for insert to authenticated
  with check (user_id = (select auth.uid())
              and target_type = 'cupping_session'
              and exists (select 1 from public.cupping_sessions c where c.id = target_id));
-- Comments go with their record however it is deleted (also when its owner's account is deleted).
create function crema_private.delete_target_comments() returns trigger
language plpgsql
security definer
set search_path = pg_catalog, public
as $$
begin
  delete from public.community_comments where target_type = tg_argv[0] and target_id = old.id;
  return old;
end
$$;

create trigger delete_comments after delete on public.cupping_sessions
  for each row execute function crema_private.delete_target_comments('cupping_session');

-- The record's owner clears its comments before deleting the record.
create policy own_or_target_owner_delete on public.community_comments for delete to authenticated
  using (user_id = (select auth.uid())
         or exists (select 1 from public.cupping_sessions c
                    where c.id = target_id and c.user_id = (select auth.uid())));

create table public.user_follows (
  follower_id uuid not null references auth.users (id) on delete cascade,
  following_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (follower_id, following_id),
  check (follower_id <> following_id)
);
create index user_follows_following_idx on public.user_follows (following_id);

alter table public.user_follows enable row level security;
grant select, insert, delete on public.user_follows to authenticated;
create policy involved_select on public.user_follows for select to authenticated
  using (follower_id = (select auth.uid()) or following_id = (select auth.uid()));
create policy own_insert on public.user_follows for insert to authenticated
  with check (follower_id = (select auth.uid()));
create policy own_delete on public.user_follows for delete to authenticated
  using (follower_id = (select auth.uid()));

-- Users read and mark their own notifications; notifications for somebody else are made by a procedure.
create table public.notifications (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  type text not null,
  title text,
  message text,
  is_read boolean not null default false,
  read_at timestamptz,
  related_id text,
  related_type text,
  actor_id uuid references auth.users (id) on delete set null,
  actor_name text,
  actor_avatar text,
  created_at timestamptz not null default now()
);
create index notifications_user_created_idx on public.notifications (user_id, created_at desc);
create index notifications_user_unread_idx on public.notifications (user_id, type) where not is_read;
create index notifications_actor_idx on public.notifications (actor_id);
select crema_private.protect_owned('public.notifications');
