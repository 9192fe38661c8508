-- User records (profiles, public profiles, settings) and the page frame's analytics and diagnostics tables.

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  full_name text,
  avatar_url text,
  is_admin boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
select crema_private.track_updated_at('public.profiles');

-- Author names and avatars are shown beside public records and comments, also to signed-out visitors.
-- is_admin is never writable by users: the column grants leave it out.
alter table public.profiles enable row level security;
grant select (id, full_name, avatar_url) on public.profiles to anon;
grant select on public.profiles to authenticated;
grant insert (id, full_name, avatar_url), update (full_name, avatar_url) on public.profiles to authenticated;
create policy public_read on public.profiles for select to anon, authenticated using (true);
create policy own_insert on public.profiles for insert to authenticated with check (id = (select auth.uid()));
create policy own_update on public.profiles for update to authenticated
  using (id = (select auth.uid())) with check (id = (select auth.uid()));

create table public.user_profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text,
  avatar_url text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
select crema_private.track_updated_at('public.user_profiles');

alter table public.user_profiles enable row level security;
grant select on public.user_profiles to anon, authenticated;
grant insert, update on public.user_profiles to authenticated;
create policy public_read on public.user_profiles for select to anon, authenticated using (true);
create policy own_insert on public.user_profiles for insert to authenticated with check (id = (select auth.uid()));
create policy own_update on public.user_profiles for update to authenticated
  using (id = (select auth.uid())) with check (id = (select auth.uid()));

create table public.user_settings (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null unique references auth.users (id) on delete cascade,
  low_stock_threshold_kg numeric(10, 2) not null default 5,
  notification_enabled boolean not null default true,
  graph_settings jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
select crema_private.track_updated_at('public.user_settings');
select crema_private.protect_owned('public.user_settings');

-- Every new account gets its profile rows, named after the nickname given at sign-up (else the full name).
create function crema_private.create_user_profiles() returns trigger
language plpgsql
security definer
set search_path = pg_catalog, public
as $$
declare
  shown text := coalesce(nullif(btrim(new.raw_user_meta_data ->> 'nickname'), ''),
                         nullif(btrim(new.raw_user_meta_data ->> 'name'), ''));
begin
  insert into public.profiles (id, full_name) values (new.id, shown) on conflict (id) do nothing;
  insert into public.user_profiles (id, display_name) values (new.id, shown) on conflict (id) do nothing;
  return new;
end
$$;

create trigger create_user_profiles after insert on auth.users
  for each row execute function crema_private.create_user_profiles();

-- Analytics and diagnostics: written by pages (signed in or not), read only by the service.
create table public.page_views (
  id uuid primary key default gen_random_uuid(),
  user_id uuid references auth.users (id) on delete cascade,
  path text not null,
  referrer text,
  user_agent text,
  session_id text,
  created_at timestamptz not null default now()
);
create index page_views_created_at_idx on public.page_views (created_at);
create index page_views_user_id_idx on public.page_views (user_id);

create table public.funnel_events (
  id uuid primary key default gen_random_uuid(),
  user_id uuid references auth.users (id) on delete cascade,
  event text not null,
  params jsonb,
  session_id text,
  created_at timestamptz not null default now()
);
create index funnel_events_event_created_at_idx on public.funnel_events (event, created_at);
create index funnel_events_user_id_idx on public.funnel_events (user_id);

create table public.diagnostic_events (
  id uuid primary key default gen_random_uuid(),
  user_id uuid default auth.uid() references auth.users (id) on delete cascade,
  event text not null,
  params jsonb not null default '{}'::jsonb,
  session_id text,
  user_agent text,
  created_at timestamptz not null default now()
);
create index diagnostic_events_event_created_at_idx on public.diagnostic_events (event, created_at);
create index diagnostic_events_user_id_idx on public.diagnostic_events (user_id);

do $$
declare
  t text;
begin
  foreach t in array array['page_views', 'funnel_events', 'diagnostic_events'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('grant insert on public.%I to anon, authenticated', t);
    -- A visitor may record an event anonymously or as themselves, never as somebody else.
    execute format('create policy insert_anon on public.%I for insert to anon with check (user_id is null)', t);
    execute format('create policy insert_own on public.%I for insert to authenticated '
                   'with check (user_id is null or user_id = (select auth.uid()))', t);
  end loop;
end
$$;
