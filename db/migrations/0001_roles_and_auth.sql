-- Request roles, the account table and the claim helpers every row-level policy calls.
-- Roles are cluster-wide, so they are created only where missing: this file runs in every database of a cluster.

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  -- The gateway's own jobs (account service, analytics inserts) act past the row policies.
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  -- The gateway logs in as this role and switches to one of the three per request.
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
end
$$;

grant anon, authenticated, service_role to authenticator;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null,
  encrypted_password text,
  email_confirmed_at timestamptz,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  raw_app_meta_data jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_sign_in_at timestamptz,
  banned_until timestamptz,
  deleted_at timestamptz
);
create unique index users_email_key on auth.users (lower(email));
grant select, insert, update, delete on auth.users to service_role;

-- Claims of the current request, as the gateway sets them with set_config(..., true). Outside a request the setting
-- is unset or '' (a transaction-local value reverts to ''), which reads as no claims.
create function auth.jwt() returns jsonb
language sql stable
as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create function auth.uid() returns uuid
language sql stable
as $$
  select nullif(auth.jwt() ->> 'sub', '')::uuid
$$;

create function auth.role() returns text
language sql stable
as $$
  select nullif(auth.jwt() ->> 'role', '')
$$;

grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, service_role;

-- Helpers for triggers and policies; not in `public`, so the gateway never offers them as calls.
create schema if not exists crema_private;
grant usage on schema crema_private to anon, authenticated, service_role;

create function crema_private.set_updated_at() returns trigger
language plpgsql
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger users_set_updated_at before update on auth.users
  for each row execute function crema_private.set_updated_at();

-- A table owned row by row: RLS on, and a signed-in user reads and writes only rows whose user_id is theirs.
create function crema_private.protect_owned(tbl regclass) returns void
language plpgsql
as $$
begin
  execute format('alter table %s enable row level security', tbl);
  execute format('grant select, insert, update, delete on %s to authenticated', tbl);
  execute format('create policy own_select on %s for select to authenticated using (user_id = (select auth.uid()))', tbl);
  execute format('create policy own_insert on %s for insert to authenticated with check (user_id = (select auth.uid()))', tbl);
  execute format('create policy own_update on %s for update to authenticated using (user_id = (select auth.uid())) '
                 'with check (user_id = (select auth.uid()))', tbl);
  execute format('create policy own_delete on %s for delete to authenticated using (user_id = (select auth.uid()))', tbl);
end
$$;

create function crema_private.track_updated_at(tbl regclass) returns void
language plpgsql
as $$
begin
  execute format('create trigger set_updated_at before update on %s '
                 'for each row execute function crema_private.set_updated_at()', tbl);
end
$$;

revoke execute on function crema_private.protect_owned(regclass), crema_private.track_updated_at(regclass) from public;

-- Public tables are reachable only through the grants each table states; the service role reaches everything.
grant usage on schema public to anon, authenticated, service_role;
revoke create on schema public from public;
alter default privileges in schema public grant all on tables to service_role;
alter default privileges in schema public grant all on sequences to service_role;
-- Functions made by later migrations are callable only by the roles those migrations grant (a forgotten grant fails
-- loudly, a forgotten revoke would not). PostgreSQL grants execute to everyone globally, so the revoke is global too.
alter default privileges revoke execute on functions from public;
alter default privileges in schema public grant execute on functions to service_role;
