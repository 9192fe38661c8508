-- Saved roasts, roast templates and roasting plans.

create table public.roasting_logs (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  log_name text default '',
  bean_name text default '미입력',
  bean_id uuid references public.beans (id) on delete set null,
  coffee_id uuid references public.coffees (id) on delete set null,
  green_bean_lot_id uuid references public.green_bean_lots (id) on delete set null,
  input_amount numeric(12, 2) check (input_amount >= 0),
  output_amount numeric(12, 2) check (output_amount >= 0),
  notes text default '',
  events jsonb not null default '[]'::jsonb check (jsonb_typeof(events) = 'array'),
  temperature_data jsonb not null default '[]'::jsonb check (jsonb_typeof(temperature_data) = 'array'),
  elapsed_time integer not null default 0,
  first_crack_time integer,
  is_manual_entry boolean not null default false,
  machine text default '',
  machine_config jsonb,
  input_temp integer not null default 0,
  output_temp integer not null default 0,
  is_hidden boolean default false,
  -- Made on the device once per roast; retries and offline syncs of the same roast reuse it.
  client_uuid text,
  bbp_data jsonb,
  is_target_profile boolean not null default false,
  inventory_synced boolean,
  roast_date date,
  roast_level text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint roasting_logs_user_client_uuid_key unique (user_id, client_uuid)
);
create index roasting_logs_user_created_idx on public.roasting_logs (user_id, created_at desc);
create index roasting_logs_coffee_idx on public.roasting_logs (coffee_id, created_at desc);
create index roasting_logs_lot_idx on public.roasting_logs (green_bean_lot_id);
create index roasting_logs_bean_idx on public.roasting_logs (bean_id);
-- The reference roast of a coffee: one per user and coffee.
create unique index roasting_logs_target_profile_key on public.roasting_logs (user_id, coffee_id)
  where is_target_profile;
select crema_private.track_updated_at('public.roasting_logs');
select crema_private.protect_owned('public.roasting_logs');

create table public.roasting_templates (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  description text,
  bean_type text,
  roast_level text,
  target_temp numeric(6, 2) check (target_temp between 0 and 500),
  initial_power numeric(5, 2) check (initial_power between 0 and 100),
  initial_airflow numeric(5, 2) check (initial_airflow between 0 and 100),
  initial_drum_speed numeric(6, 2) check (initial_drum_speed between 0 and 1000),
  milestones jsonb check (milestones is null or jsonb_typeof(milestones) = 'array'),
  notes text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index roasting_templates_user_created_idx on public.roasting_templates (user_id, created_at desc);
select crema_private.track_updated_at('public.roasting_templates');
select crema_private.protect_owned('public.roasting_templates');

create table public.roasting_plans (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  status text not null default 'active' check (status in ('active', 'completed', 'archived')),
  created_at timestamptz not null default now()
);
create index roasting_plans_user_created_idx on public.roasting_plans (user_id, status, created_at desc);
select crema_private.protect_owned('public.roasting_plans');

create table public.roasting_plan_items (
  id uuid primary key default gen_random_uuid(),
  plan_id uuid not null references public.roasting_plans (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  position integer not null default 0 check (position >= 0),
  source_type text not null check (source_type in ('coffee', 'lot', 'product')),
  coffee_id uuid references public.coffees (id) on delete set null,
  green_bean_lot_id uuid references public.green_bean_lots (id) on delete set null,
  product_id uuid references public.products (id) on delete set null,
  bean_name text not null default '',
  label text,
  planned_input_g numeric(12, 2) check (planned_input_g >= 0),
  status text not null default 'pending' check (status in ('pending', 'done')),
  roast_log_id uuid references public.roasting_logs (id) on delete set null,
  created_at timestamptz not null default now()
);
create index roasting_plan_items_plan_idx on public.roasting_plan_items (plan_id, position);
create index roasting_plan_items_user_idx on public.roasting_plan_items (user_id);
create index roasting_plan_items_coffee_idx on public.roasting_plan_items (coffee_id);
create index roasting_plan_items_lot_idx on public.roasting_plan_items (green_bean_lot_id);
create index roasting_plan_items_product_idx on public.roasting_plan_items (product_id);
create index roasting_plan_items_log_idx on public.roasting_plan_items (roast_log_id);
select crema_private.protect_owned('public.roasting_plan_items');
