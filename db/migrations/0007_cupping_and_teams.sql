-- Cupping records with their flavour vocabulary and likes, and the teams whose members see each other's records.

create table public.flavor_tags (
  id uuid primary key default gen_random_uuid(),
  name_en text not null unique,
  name_ko text not null,
  category text not null default 'other',
  created_at timestamptz not null default now()
);
create index flavor_tags_category_idx on public.flavor_tags (category, name_en);

alter table public.flavor_tags enable row level security;
grant select on public.flavor_tags to anon, authenticated;
create policy public_read on public.flavor_tags for select to anon, authenticated using (true);

create table public.teams (
  id uuid primary key default gen_random_uuid(),
  name text not null check (btrim(name) <> ''),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.team_members (
  team_id uuid not null references public.teams (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('owner', 'member')),
  joined_at timestamptz not null default now(),
  primary key (team_id, user_id)
);
create unique index team_members_one_owner_key on public.team_members (team_id) where role = 'owner';
create index team_members_user_idx on public.team_members (user_id, joined_at);

create table public.team_invites (
  id uuid primary key default gen_random_uuid(),
  team_id uuid not null references public.teams (id) on delete cascade,
  email text not null,
  token uuid not null unique default gen_random_uuid(),
  invited_by uuid references auth.users (id) on delete set null,
  status text not null default 'pending' check (status in ('pending', 'accepted', 'revoked', 'expired')),
  expires_at timestamptz not null default now() + interval '7 days',
  created_at timestamptz not null default now()
);
create index team_invites_team_idx on public.team_invites (team_id, status, created_at desc);

-- Membership tests for policies. They read team_members past its own policies (security definer), which is what
-- keeps a team_members policy from recursing into itself.
create function crema_private.is_team_member(p_team_id uuid) returns boolean
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select exists (select 1 from public.team_members where team_id = p_team_id and user_id = auth.uid())
$$;

create function crema_private.is_team_owner(p_team_id uuid) returns boolean
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select exists (
    select 1 from public.team_members where team_id = p_team_id and user_id = auth.uid() and role = 'owner')
$$;

-- Everyone who shares a team with the current user. Policies use it as `user_id in (select ...)`, which the
-- planner runs once per statement rather than once per row.
create function crema_private.my_team_mates() returns setof uuid
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select distinct theirs.user_id
  from public.team_members mine
  join public.team_members theirs on theirs.team_id = mine.team_id
  where mine.user_id = auth.uid()
$$;

-- A team's first membership may be claimed by its creator, once.
create function crema_private.can_claim_team(p_team_id uuid) returns boolean
language sql stable security definer
set search_path = pg_catalog, public
as $$
  select exists (select 1 from public.teams where id = p_team_id and created_by = auth.uid())
     and not exists (select 1 from public.team_members where team_id = p_team_id)
$$;

grant execute on function crema_private.is_team_member(uuid), crema_private.is_team_owner(uuid),
  crema_private.my_team_mates(), crema_private.can_claim_team(uuid) to anon, authenticated;

alter table public.teams enable row level security;
grant select, insert, update, delete on public.teams to authenticated;
create policy member_select on public.teams for select to authenticated
  using (crema_private.is_team_member(id) or created_by = (select auth.uid()));
create policy own_insert on public.teams for insert to authenticated with check (created_by = (select auth.uid()));
create policy owner_update on public.teams for update to authenticated
  using (crema_private.is_team_owner(id)) with check (crema_private.is_team_owner(id));
create policy owner_delete on public.teams for delete to authenticated using (crema_private.is_team_owner(id));

-- Members join through invitations accepted by the service; the only row a user writes for themselves is the
-- first owner membership of a team they created.
alter table public.team_members enable row level security;
grant select, insert, delete on public.team_members to authenticated;
create policy member_select on public.team_members for select to authenticated
  using (crema_private.is_team_member(team_id));
create policy creator_owner_insert on public.team_members for insert to authenticated
  with check (user_id = (select auth.uid()) and role = 'owner' and crema_private.can_claim_team(team_id));
create policy leave_or_remove on public.team_members for delete to authenticated
  using ((user_id = (select auth.uid()) and role <> 'owner')
         or (user_id <> (select auth.uid()) and crema_private.is_team_owner(team_id)));

alter table public.team_invites enable row level security;
grant select, insert, update, delete on public.team_invites to authenticated;
create policy owner_all on public.team_invites for all to authenticated
  using (crema_private.is_team_owner(team_id))
  with check (crema_private.is_team_owner(team_id) and (invited_by is null or invited_by = (select auth.uid())));

create table public.cupping_sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  roasting_log_id uuid references public.roasting_logs (id) on delete set null,
  session_name text,
  cupper_name text,
  cupping_date date not null default current_date,
  bean_id uuid references public.beans (id) on delete set null,
  green_bean_lot_id uuid references public.green_bean_lots (id) on delete set null,
  bean_name text,
  bean_origin text,
  bean_variety text,
  bean_processing text,
  roaster_name text,
  roast_level text,
  roast_date date,
  fragrance_aroma numeric(5, 2),
  flavor numeric(5, 2),
  aftertaste numeric(5, 2),
  acidity numeric(5, 2),
  body numeric(5, 2),
  balance numeric(5, 2),
  uniformity numeric(5, 2),
  clean_cup numeric(5, 2),
  sweetness numeric(5, 2),
  overall numeric(5, 2),
  defects_taint integer check (defects_taint between 0 and 5),
  defects_fault integer check (defects_fault between 0 and 5),
  defects_intensity numeric(3, 1) check (defects_intensity between 0 and 5),
  total_score numeric(6, 2) check (total_score >= 0),
  fragrance_notes text,
  aroma_notes text,
  flavor_notes text,
  aftertaste_notes text,
  acidity_notes text,
  body_notes text,
  notes text,
  acidity_intensity text default 'medium' check (acidity_intensity in ('low', 'medium', 'high')),
  body_level text default 'medium' check (body_level in ('light', 'medium', 'full')),
  flavor_tags text[] not null default '{}',
  is_public boolean not null default false,
  likes_count integer default 0,
  created_at timestamptz not null default now()
);
create index cupping_sessions_user_date_idx on public.cupping_sessions (user_id, cupping_date desc);
create index cupping_sessions_public_date_idx on public.cupping_sessions (cupping_date desc) where is_public;
create index cupping_sessions_public_tags_idx on public.cupping_sessions using gin (flavor_tags) where is_public;
create index cupping_sessions_log_idx on public.cupping_sessions (roasting_log_id);
create index cupping_sessions_bean_idx on public.cupping_sessions (bean_id);
create index cupping_sessions_lot_idx on public.cupping_sessions (green_bean_lot_id);
select crema_private.protect_owned('public.cupping_sessions');
-- Beside the owner: anyone reads public records, and team mates read each other's records.
grant select on public.cupping_sessions to anon;
create policy public_select on public.cupping_sessions for select to anon, authenticated using (is_public);
create policy team_select on public.cupping_sessions for select to authenticated
  using (user_id in (select crema_private.my_team_mates()));

create table public.cupping_likes (
  cupping_session_id uuid not null references public.cupping_sessions (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (cupping_session_id, user_id)
);
create index cupping_likes_user_idx on public.cupping_likes (user_id);

alter table public.cupping_likes enable row level security;
grant select, insert, delete on public.cupping_likes to authenticated;
create policy own_select on public.cupping_likes for select to authenticated using (user_id = (select auth.uid()));
-- Only public records of somebody else can be liked.
create policy own_insert on public.cupping_likes for insert to authenticated
  with check (
    user_id = (select auth.uid())
    and exists (select 1 from public.cupping_sessions c
                where c.id = cupping_session_id and c.is_public and c.user_id <> (select auth.uid())));
create policy own_delete on public.cupping_likes for delete to authenticated using (user_id = (select auth.uid()));
