-- The user's roaster machines and the rows announcing live shares of a roast.

create table public.roaster_machines (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  preset text not null default 'custom',
  catalog_brand text,
  catalog_model text,
  extra_channels jsonb,
  temp_unit text not null default 'C' check (temp_unit in ('C', 'F')),
  connection_type text not null default 'serial' check (connection_type in ('serial', 'tcp', 'phidget')),
  serial_type text not null default 'RTU',
  serial_port text,
  baud_rate integer not null default 9600,
  byte_size integer not null default 8,
  parity text not null default 'None',
  stop_bits integer not null default 2,
  sampling_interval integer not null default 500,
  bt_enabled boolean not null default true,
  et_enabled boolean not null default true,
  air_enabled boolean not null default false,
  drum_enabled boolean not null default false,
  gas_enabled boolean not null default false,
  bt_unit text not null default 'C',
  et_unit text not null default 'C',
  air_unit text not null default 'Pa',
  drum_unit text not null default 'Hz',
  gas_unit text not null default '%',
  bt_settings jsonb not null default '{}'::jsonb,
  et_settings jsonb not null default '{}'::jsonb,
  air_settings jsonb not null default '{}'::jsonb,
  drum_settings jsonb not null default '{}'::jsonb,
  gas_settings jsonb not null default '{}'::jsonb,
  giesen_settings jsonb,
  phidget_settings jsonb,
  created_at timestamptz not null default now()
);
create index roaster_machines_user_created_idx on public.roaster_machines (user_id, created_at desc);
select crema_private.protect_owned('public.roaster_machines');

-- Viewers never read this table directly: they hold only the token and go through a token lookup procedure,
-- so a share cannot be found by listing rows.
create table public.live_sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  share_token text not null unique check (length(share_token) between 16 and 64),
  title text,
  is_active boolean not null default true,
  ended_at timestamptz,
  last_seen_at timestamptz not null default now(),
  snapshot jsonb,
  allow_remote_events boolean not null default false,
  allow_remote_control boolean not null default false,
  created_at timestamptz not null default now()
);
create index live_sessions_user_idx on public.live_sessions (user_id, created_at desc);
select crema_private.protect_owned('public.live_sessions');
