-- What the account service and the web-service API keep beside auth.users: sign-in sessions with their rotating
-- refresh tokens, failed sign-ins, one-time links, recovery flags, the mail outbox, consent records and invitation
-- tokens. Everything lives in `auth` and only service_role may touch it; secrets are stored as SHA-256 hashes and
-- mail bodies sealed, so a dump of the database holds no usable token.

-- A session is one sign-in; its refresh tokens form the family that reuse detection revokes as a whole.
create table auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  method text not null check (method in ('password', 'recovery')),
  created_at timestamptz not null default now(),
  refreshed_at timestamptz,
  revoked_at timestamptz
);
create index sessions_user_idx on auth.sessions (user_id);

create table auth.refresh_tokens (
  id bigint generated always as identity primary key,
  token_hash bytea not null unique,
  family_id uuid not null references auth.sessions (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  parent_id bigint references auth.refresh_tokens (id) on delete set null,
  revoked boolean not null default false,
  used_at timestamptz,
  created_at timestamptz not null default now()
);
create index refresh_tokens_family_idx on auth.refresh_tokens (family_id);
create index refresh_tokens_user_idx on auth.refresh_tokens (user_id);

-- Counted per account over the last hour, whatever address they came from.
create table auth.failed_sign_ins (
  id bigint generated always as identity primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  client_address text,
  attempted_at timestamptz not null default now()
);
create index failed_sign_ins_user_idx on auth.failed_sign_ins (user_id, attempted_at);

-- Links sent by mail (password recovery). The token itself only ever travels inside the sealed mail.
create table auth.one_time_tokens (
  id bigint generated always as identity primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  purpose text not null check (purpose in ('recovery')),
  token_hash bytea not null unique,
  redirect_to text,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null,
  used_at timestamptz
);
create index one_time_tokens_user_idx on auth.one_time_tokens (user_id, purpose);

-- Set when a recovery link signs a user in; the reset page consumes it once.
create table auth.recovery_flags (
  id bigint generated always as identity primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  session_id uuid references auth.sessions (id) on delete cascade,
  created_at timestamptz not null default now(),
  consumed_at timestamptz
);
create index recovery_flags_user_idx on auth.recovery_flags (user_id) where consumed_at is null;

-- Mail waiting for the outside mail relay. body_sealed = nonce(12) || ChaCha20-Poly1305 ciphertext and tag, under a
-- key derived from the service secret; recipient and subject stay readable for the relay's bookkeeping.
create table auth.mail_outbox (
  id bigint generated always as identity primary key,
  purpose text not null,
  recipient text not null,
  subject text not null,
  body_sealed bytea not null,
  created_at timestamptz not null default now(),
  sent_at timestamptz
);
create index mail_outbox_unsent_idx on auth.mail_outbox (created_at) where sent_at is null;

create table auth.consent_records (
  id bigint generated always as identity primary key,
  user_id uuid references auth.users (id) on delete cascade,
  choice text not null check (choice in ('shown', 'accepted', 'declined')),
  locale text check (locale in ('ko', 'en')),
  mobile boolean,
  created_at timestamptz not null default now()
);
create index consent_records_user_idx on auth.consent_records (user_id);

-- The invitation link's token, hashed; team_invites.token (readable by team owners) is no longer filled.
create table auth.invite_tokens (
  invite_id uuid primary key references public.team_invites (id) on delete cascade,
  token_hash bytea not null unique
);
alter table public.team_invites alter column token drop not null, alter column token drop default;

-- The gateway prepares each statement before its transaction switches to service_role, and names are resolved
-- at prepare time: the login role must see into the schema (privileges are still checked as service_role).
grant usage on schema auth to authenticator;

grant select, insert, update, delete on auth.sessions, auth.refresh_tokens, auth.failed_sign_ins,
  auth.one_time_tokens, auth.recovery_flags, auth.mail_outbox, auth.consent_records, auth.invite_tokens
  to service_role;

-- The user as the client library expects it (GoTrue's user object).
create function auth.user_object(u auth.users) returns jsonb
language sql stable
as $$
  select jsonb_build_object(
    'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email, 'phone', '',
    'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,
    'last_sign_in_at', u.last_sign_in_at, 'app_metadata', u.raw_app_meta_data,
    'user_metadata', u.raw_user_meta_data,
    'identities', jsonb_build_array(jsonb_build_object(
      'identity_id', u.id, 'id', u.id, 'user_id', u.id, 'provider', 'email', 'email', u.email,
      'identity_data', jsonb_build_object('sub', u.id, 'email', u.email, 'email_verified', true,
                                          'phone_verified', false),
      'last_sign_in_at', u.last_sign_in_at, 'created_at', u.created_at, 'updated_at', u.updated_at)),
    'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)
$$;

create function auth.open_session(p_user uuid, p_refresh_hash bytea, p_method text) returns uuid
language plpgsql
as $$
declare
  session uuid;
begin
  insert into auth.sessions (user_id, method) values (p_user, p_method) returning id into session;
  insert into auth.refresh_tokens (token_hash, family_id, user_id) values (p_refresh_hash, session, p_user);
  return session;
end
$$;

create function auth.revoke_family(p_family uuid) returns void
language sql
as $$
  update auth.sessions set revoked_at = coalesce(revoked_at, now()) where id = p_family;
  update auth.refresh_tokens set revoked = true where family_id = p_family and not revoked;
$$;

-- Sign-up answers the session at once: there is no mail confirmation step.
create function auth.sign_up(p_email text, p_password_hash text, p_metadata jsonb, p_refresh_hash bytea)
returns table (session_id uuid, user_object jsonb)
language plpgsql
as $$
declare
  u auth.users;
begin
  insert into auth.users (email, encrypted_password, email_confirmed_at, raw_user_meta_data, raw_app_meta_data,
                          last_sign_in_at)
  values (p_email, p_password_hash, now(), coalesce(p_metadata, '{}'),
          '{"provider": "email", "providers": ["email"]}', now())
  returning * into u;
  return query select auth.open_session(u.id, p_refresh_hash, 'password'), auth.user_object(u);
end
$$;

-- What a password sign-in needs before the hash is checked (outside any transaction): the stored hash and how
-- many sign-ins failed for this account in the last hour (counted up to 101: more never matters).
create function auth.sign_in_candidate(p_email text)
returns table (user_id uuid, password_hash text, recent_failures integer, blocked boolean)
language sql stable
as $$
  select u.id, u.encrypted_password,
         (select count(*) from (select 1 from auth.failed_sign_ins f
                                where f.user_id = u.id and f.attempted_at > now() - interval '1 hour'
                                limit 101) recent)::integer,
         coalesce(u.banned_until > now(), false) or u.deleted_at is not null
  from auth.users u
  where lower(u.email) = lower(p_email)
$$;

create function auth.complete_sign_in(p_user uuid, p_refresh_hash bytea, p_new_password_hash text)
returns table (session_id uuid, user_object jsonb)
language plpgsql
as $$
declare
  u auth.users;
begin
  update auth.users
  set last_sign_in_at = now(), encrypted_password = coalesce(p_new_password_hash, encrypted_password)
  where id = p_user
  returning * into u;
  return query select auth.open_session(u.id, p_refresh_hash, 'password'), auth.user_object(u);
end
$$;

create function auth.record_failed_sign_in(p_user uuid, p_address text) returns void
language sql
as $$
  delete from auth.failed_sign_ins where user_id = p_user and attempted_at < now() - interval '1 day';
  insert into auth.failed_sign_ins (user_id, client_address) values (p_user, p_address);
$$;

-- One-time refresh: a token is used once; used again within the grace period (two tabs refreshing together) it
-- yields another child, used again later it is taken as stolen and its whole family is revoked.
create function auth.refresh_session(p_hash bytea, p_new_hash bytea, p_grace interval)
returns table (outcome text, session_id uuid, user_object jsonb)
language plpgsql
as $$
declare
  t auth.refresh_tokens;
  s auth.sessions;
  u auth.users;
begin
  select * into t from auth.refresh_tokens where token_hash = p_hash for update;
  if not found then
    return query select 'not_found', null::uuid, null::jsonb;
    return;
  end if;
  select * into s from auth.sessions where id = t.family_id;
  if t.revoked or s.revoked_at is not null then
    return query select 'revoked', t.family_id, null::jsonb;
    return;
  end if;
  if t.used_at is null then
    update auth.refresh_tokens set used_at = now() where id = t.id;
  elsif t.used_at < now() - p_grace then
    perform auth.revoke_family(t.family_id);
    return query select 'reused', t.family_id, null::jsonb;
    return;
  end if;
  insert into auth.refresh_tokens (token_hash, family_id, user_id, parent_id)
  values (p_new_hash, t.family_id, t.user_id, t.id);
  update auth.sessions set refreshed_at = now() where id = t.family_id;
  select * into u from auth.users where id = t.user_id;
  return query select 'ok', t.family_id, auth.user_object(u);
end
$$;

-- The user behind an access token, while the token's session has not been ended.
create function auth.session_user_object(p_user uuid, p_session uuid) returns jsonb
language sql stable
as $$
  select auth.user_object(u)
  from auth.users u
  where u.id = p_user
    and exists (select 1 from auth.sessions s where s.id = p_session and s.user_id = p_user and s.revoked_at is null)
$$;

-- Metadata keys given as null are removed, others replace or add (as GoTrue merges `data`).
create function auth.update_user(p_user uuid, p_session uuid, p_email text, p_password_hash text, p_data jsonb)
returns jsonb
language plpgsql
as $$
declare
  u auth.users;
begin
  if auth.session_user_object(p_user, p_session) is null then
    return null;
  end if;
  update auth.users
  set email = coalesce(p_email, email),
      encrypted_password = coalesce(p_password_hash, encrypted_password),
      raw_user_meta_data = case when p_data is null then raw_user_meta_data
                                else (raw_user_meta_data || p_data)
                                     - coalesce((select array_agg(key) from jsonb_each(p_data)
                                                 where value = 'null'::jsonb), '{}'::text[]) end
  where id = p_user
  returning * into u;
  return auth.user_object(u);
end
$$;

create function auth.end_sessions(p_user uuid, p_session uuid, p_scope text) returns void
language sql
as $$
  select auth.revoke_family(s.id)
  from auth.sessions s
  where s.user_id = p_user and s.revoked_at is null
    and case p_scope when 'local' then s.id = p_session
                     when 'others' then s.id <> p_session
                     else true end;
$$;

-- Queues the recovery mail when the address belongs to an account (the caller answers the same either way).
-- A new link replaces the unused ones before it.
create function auth.request_recovery(p_email text, p_token_hash bytea, p_redirect_to text, p_subject text,
                                      p_body_sealed bytea)
returns boolean
language plpgsql
as $$
declare
  u auth.users;
begin
  select * into u from auth.users where lower(email) = lower(p_email) and deleted_at is null;
  if not found then
    return false;
  end if;
  delete from auth.one_time_tokens where user_id = u.id and purpose = 'recovery' and used_at is null;
  insert into auth.one_time_tokens (user_id, purpose, token_hash, redirect_to, expires_at)
  values (u.id, 'recovery', p_token_hash, p_redirect_to, now() + interval '1 hour');
  insert into auth.mail_outbox (purpose, recipient, subject, body_sealed)
  values ('recovery', u.email, p_subject, p_body_sealed);
  return true;
end
$$;

create function auth.verify_recovery(p_token_hash bytea, p_refresh_hash bytea)
returns table (session_id uuid, user_object jsonb, redirect_to text)
language plpgsql
as $$
declare
  t auth.one_time_tokens;
  u auth.users;
  session uuid;
begin
  update auth.one_time_tokens o set used_at = now()
  where o.token_hash = p_token_hash and o.purpose = 'recovery' and o.used_at is null and o.expires_at > now()
  returning * into t;
  if not found then
    return;
  end if;
  update auth.users
  set last_sign_in_at = now(), email_confirmed_at = coalesce(email_confirmed_at, now())
  where id = t.user_id
  returning * into u;
  session := auth.open_session(u.id, p_refresh_hash, 'recovery');
  insert into auth.recovery_flags (user_id, session_id) values (u.id, session);
  return query select session, auth.user_object(u), t.redirect_to;
end
$$;

-- True once per recovery, and only within the hour after its link was followed.
create function auth.consume_recovery_flag(p_user uuid) returns boolean
language sql
as $$
  with taken as (
    update auth.recovery_flags set consumed_at = now()
    where user_id = p_user and consumed_at is null and created_at > now() - interval '1 hour'
    returning 1)
  select exists (select 1 from taken)
$$;

-- The account and everything it owns goes in one transaction; the foreign keys cascade from auth.users. A team
-- the user owns together with others passes to its longest-standing member, so their memberships survive; a team
-- with nobody else goes with the account.
create function auth.delete_account(p_user uuid) returns boolean
language plpgsql
as $$
declare
  owned record;
  heir uuid;
begin
  for owned in select team_id from public.team_members where user_id = p_user and role = 'owner' for update loop
    select m.user_id into heir from public.team_members m
    where m.team_id = owned.team_id and m.user_id <> p_user
    order by m.joined_at, m.user_id limit 1;
    if heir is null then
      delete from public.teams where id = owned.team_id;
    else
      delete from public.team_members where team_id = owned.team_id and user_id = p_user;
      update public.team_members set role = 'owner' where team_id = owned.team_id and user_id = heir;
    end if;
  end loop;
  -- Mail still waiting for the relay goes too: the address is the account's.
  delete from auth.mail_outbox o using auth.users u
  where u.id = p_user and lower(o.recipient) = lower(u.email) and o.sent_at is null;
  delete from auth.users where id = p_user;
  return found;
end
$$;

create function auth.record_consent(p_user uuid, p_choice text, p_locale text, p_mobile boolean) returns void
language sql
as $$
  insert into auth.consent_records (user_id, choice, locale, mobile) values (p_user, p_choice, p_locale, p_mobile);
$$;

-- Outcome: ok, not_owner, already_member. An address invited again gets a new link; its older pending
-- invitations to the same team are revoked, since their links cannot be shown again.
create function auth.create_team_invite(p_user uuid, p_team uuid, p_email text, p_token_hash bytea,
                                        p_ttl interval)
returns text
language plpgsql
as $$
declare
  invite uuid;
begin
  if not exists (select 1 from public.team_members
                 where team_id = p_team and user_id = p_user and role = 'owner') then
    return 'not_owner';
  end if;
  if exists (select 1 from public.team_members m join auth.users u on u.id = m.user_id
             where m.team_id = p_team and lower(u.email) = lower(p_email)) then
    return 'already_member';
  end if;
  update public.team_invites set status = 'revoked'
  where team_id = p_team and lower(email) = lower(p_email) and status = 'pending';
  insert into public.team_invites (team_id, email, invited_by, expires_at)
  values (p_team, p_email, p_user, now() + p_ttl)
  returning id into invite;
  insert into auth.invite_tokens (invite_id, token_hash) values (invite, p_token_hash);
  return 'ok';
end
$$;

-- Outcome: ok, not_found, expired, not_pending, different_email. A lapsed invitation is marked expired here.
create function auth.accept_team_invite(p_user uuid, p_token_hash bytea)
returns table (outcome text, team_id uuid)
language plpgsql
as $$
declare
  inv public.team_invites;
begin
  select i.* into inv
  from auth.invite_tokens k join public.team_invites i on i.id = k.invite_id
  where k.token_hash = p_token_hash
  for update of i;
  if not found then
    return query select 'not_found', null::uuid;
    return;
  end if;
  if inv.status = 'pending' and inv.expires_at <= now() then
    update public.team_invites set status = 'expired' where id = inv.id;
    inv.status := 'expired';
  end if;
  if inv.status = 'expired' then
    return query select 'expired', inv.team_id;
    return;
  end if;
  if inv.status <> 'pending' then
    return query select 'not_pending', inv.team_id;
    return;
  end if;
  if not exists (select 1 from auth.users u where u.id = p_user and lower(u.email) = lower(inv.email)) then
    return query select 'different_email', inv.team_id;
    return;
  end if;
  insert into public.team_members (team_id, user_id, role) values (inv.team_id, p_user, 'member')
  on conflict do nothing;
  update public.team_invites set status = 'accepted' where id = inv.id;
  return query select 'ok', inv.team_id;
end
$$;

-- The landing page's preview of an invitation. Holding the link is the permission, so it reads past the row
-- policies (the visitor is usually not a member yet, and may be signed out).
create function public.get_invite_preview(p_token text)
returns table (status text, inviter_name text, team_name text, expires_at timestamptz)
language sql stable
security definer
set search_path = pg_catalog, public
as $$
  select case when i.status = 'pending' and i.expires_at <= now() then 'expired' else i.status end,
         p.full_name, t.name, i.expires_at
  from auth.invite_tokens k
  join public.team_invites i on i.id = k.invite_id
  join public.teams t on t.id = i.team_id
  left join public.profiles p on p.id = i.invited_by
  where k.token_hash = sha256(convert_to(lower(btrim(p_token)), 'UTF8'))
$$;
grant execute on function public.get_invite_preview(text) to anon, authenticated;

-- Order collection: the user's enabled channel connections, and what the outside services answered.
create function auth.enabled_channel_connections(p_user uuid)
returns table (channel text, api_key text, contract_code text)
language sql stable
as $$
  select c.channel, c.api_key, c.contract_code
  from public.channel_connections c
  where c.user_id = p_user and c.enabled
  order by c.channel
$$;

-- p_orders: [{channel_order_id, customer_name, product_name, option_name, quantity, amount, ordered_at, raw}].
-- Orders already imported (same channel and channel_order_id) are skipped; answers how many were new.
create function auth.import_orders(p_user uuid, p_channel text, p_orders jsonb) returns integer
language plpgsql
as $$
declare
  added integer;
begin
  insert into public.orders (user_id, channel, channel_order_id, customer_name, product_name, option_name, quantity,
                             amount, ordered_at, raw)
  select p_user, p_channel, o ->> 'channel_order_id', o ->> 'customer_name', o ->> 'product_name',
         o ->> 'option_name', coalesce((o ->> 'quantity')::numeric, 1), (o ->> 'amount')::numeric,
         coalesce((o ->> 'ordered_at')::timestamptz, now()), o -> 'raw'
  from jsonb_array_elements(p_orders) o
  where not exists (select 1 from public.orders e
                    where e.user_id = p_user and e.channel = p_channel
                      and e.channel_order_id = o ->> 'channel_order_id');
  get diagnostics added = row_count;
  return added;
end
$$;

-- p_invoices: [{order_id, invoice_no, courier}]; only the user's own orders are written.
create function auth.record_invoices(p_user uuid, p_invoices jsonb) returns integer
language plpgsql
as $$
declare
  written integer;
begin
  update public.orders o
  set invoice_no = v ->> 'invoice_no', courier = v ->> 'courier'
  from jsonb_array_elements(p_invoices) v
  where o.id = (v ->> 'order_id')::uuid and o.user_id = p_user;
  get diagnostics written = row_count;
  return written;
end
$$;

-- The user's orders among the ids asked for (the rest are not theirs or do not exist).
create function auth.own_orders(p_user uuid, p_ids uuid[])
returns table (id uuid, channel text, channel_order_id text, customer_name text, product_name text,
               quantity numeric)
language sql stable
as $$
  select o.id, o.channel, o.channel_order_id, o.customer_name, o.product_name, o.quantity
  from public.orders o
  where o.user_id = p_user and o.id = any (p_ids)
$$;

grant execute on function auth.user_object(auth.users), auth.open_session(uuid, bytea, text),
  auth.revoke_family(uuid), auth.sign_up(text, text, jsonb, bytea), auth.sign_in_candidate(text),
  auth.complete_sign_in(uuid, bytea, text), auth.record_failed_sign_in(uuid, text),
  auth.refresh_session(bytea, bytea, interval), auth.session_user_object(uuid, uuid),
  auth.update_user(uuid, uuid, text, text, jsonb), auth.end_sessions(uuid, uuid, text),
  auth.request_recovery(text, bytea, text, text, bytea), auth.verify_recovery(bytea, bytea),
  auth.consume_recovery_flag(uuid), auth.delete_account(uuid), auth.record_consent(uuid, text, text, boolean),
  auth.create_team_invite(uuid, uuid, text, bytea, interval), auth.accept_team_invite(uuid, bytea),
  auth.enabled_channel_connections(uuid), auth.import_orders(uuid, text, jsonb), auth.record_invoices(uuid, jsonb),
  auth.own_orders(uuid, uuid[])
  to service_role;
