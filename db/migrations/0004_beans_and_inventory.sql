-- Green coffee and roasted stock: the old bean registry, coffees, green-bean lots with their ledger, blends,
-- stock movements, and the read-only green-bean archive.

create table public.beans (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  green_stock numeric(12, 2) not null default 0,
  country text,
  region text,
  farm text,
  variety text,
  process text,
  grade text,
  notes text,
  created_at timestamptz not null default now()
);
create index beans_user_created_idx on public.beans (user_id, created_at desc);
select crema_private.protect_owned('public.beans');

create table public.coffees (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  country text,
  variety text,
  process text,
  green_stock numeric(12, 2) not null default 0 check (green_stock >= 0),
  roasted_stock numeric(12, 2) not null default 0 check (roasted_stock >= 0),
  altitude text,
  altitude_max text,
  region text,
  farm text,
  harvest_year text,
  harvest_season text,
  moisture numeric(5, 2),
  density numeric(6, 2),
  supplier text,
  price numeric(12, 2) check (price >= 0),
  notes text,
  green_bean_lot_id uuid,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index coffees_user_created_idx on public.coffees (user_id, created_at desc);
create index coffees_user_name_idx on public.coffees (user_id, name);
select crema_private.track_updated_at('public.coffees');
select crema_private.protect_owned('public.coffees');

create table public.green_bean_lots (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  lot_number text not null,
  coffee_id uuid references public.coffees (id) on delete set null,
  bean_id uuid references public.beans (id) on delete set null,
  bean_name text not null,
  origin text,
  variety text,
  processing_method text,
  supplier text,
  purchase_date date not null default current_date,
  arrival_date date default current_date,
  expiry_date date,
  initial_quantity_kg numeric(12, 2) not null check (initial_quantity_kg > 0 and initial_quantity_kg <= 1000000),
  current_quantity_kg numeric(12, 2) not null check (current_quantity_kg >= 0),
  unit_price numeric(12, 2) check (unit_price between 0 and 100000000),
  moisture_content numeric(4, 2) check (moisture_content between 0 and 99.99),
  storage_location text,
  notes text,
  status text not null default 'active' check (status in ('active', 'depleted', 'expired')),
  created_at timestamptz not null default now()
);
-- Only an active lot holds its coffee: once depleted or expired, a new lot may link to the same coffee.
create unique index uniq_green_bean_lots_coffee_id on public.green_bean_lots (coffee_id) where status = 'active';
create index green_bean_lots_user_arrival_idx on public.green_bean_lots (user_id, arrival_date, created_at);
create index green_bean_lots_bean_idx on public.green_bean_lots (bean_id);
select crema_private.protect_owned('public.green_bean_lots');

alter table public.coffees
  add constraint coffees_green_bean_lot_id_fkey foreign key (green_bean_lot_id)
  references public.green_bean_lots (id) on delete set null;
create index coffees_green_bean_lot_idx on public.coffees (green_bean_lot_id);

-- The raw-material ledger. A lot with ledger rows cannot be deleted (the ledger is a record that must stay whole);
-- reference_id stays a plain uuid because return rows point at roast logs that no longer exist.
create table public.green_bean_transactions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  lot_id uuid not null references public.green_bean_lots (id),
  lot_number text,
  bean_name text,
  transaction_type text not null check (transaction_type in ('in', 'out', 'adjustment', 'loss')),
  transaction_date date not null default current_date,
  quantity_kg numeric(12, 2) not null check (quantity_kg >= 0),
  balance_kg numeric(12, 2) not null check (balance_kg >= 0),
  unit_price numeric(12, 2),
  total_amount numeric(16, 2),
  reason text,
  notes text,
  reference_id uuid,
  reference_type text,
  handler text,
  created_at timestamptz not null default now()
);
create index green_bean_transactions_user_date_idx
  on public.green_bean_transactions (user_id, transaction_date, created_at);
create index green_bean_transactions_lot_idx on public.green_bean_transactions (lot_id, transaction_date, created_at);
create index green_bean_transactions_reference_idx on public.green_bean_transactions (reference_id)
  where reference_id is not null;
select crema_private.protect_owned('public.green_bean_transactions');

create table public.blends (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  name text not null,
  blend_type text not null default 'pre' check (blend_type in ('pre', 'post')),
  components jsonb not null default '[]'::jsonb check (jsonb_typeof(components) = 'array'),
  stock numeric(12, 2) not null default 0 check (stock >= 0),
  notes text,
  created_at timestamptz not null default now()
);
create index blends_user_created_idx on public.blends (user_id, created_at desc);
select crema_private.protect_owned('public.blends');

-- Two families of rows share this table: roast movements (coffee_id ...) and manual changes (item_type ...).
-- item_id points at a coffee or a blend, so it carries no foreign key.
create table public.stock_transactions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  coffee_id uuid references public.coffees (id) on delete set null,
  transaction_type text check (transaction_type in ('use', 'roast')),
  stock_type text check (stock_type in ('green', 'roasted')),
  quantity numeric(12, 2),
  item_type text check (item_type in ('coffee-green', 'coffee-roasted', 'blend')),
  item_id uuid,
  item_name text,
  change_type text check (change_type in ('add', 'subtract', 'set')),
  amount numeric(12, 2) check (amount >= 0),
  previous_stock numeric(12, 2),
  new_stock numeric(12, 2),
  notes text,
  created_at timestamptz not null default now()
);
create index stock_transactions_user_created_idx on public.stock_transactions (user_id, created_at desc);
create index stock_transactions_coffee_idx on public.stock_transactions (coffee_id);
select crema_private.protect_owned('public.stock_transactions');

-- Supplier listings kept up to date by the service; everyone may browse the active ones.
create table public.green_beans (
  id uuid primary key default gen_random_uuid(),
  slug text not null unique,
  name text not null,
  supplier text,
  supplier_key text,
  source_url text,
  country text,
  region text,
  farm text,
  variety text,
  process text,
  grade text,
  altitude text,
  price numeric(14, 2),
  package_kg numeric(10, 2),
  price_per_kg numeric(14, 2),
  price_unit text,
  manual_override boolean not null default false,
  in_stock boolean not null default true,
  cup_notes text,
  description text,
  image_url text,
  is_active boolean not null default true,
  first_seen_at timestamptz not null default now(),
  last_seen_at timestamptz not null default now(),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index green_beans_active_idx on public.green_beans (supplier_key, name) where is_active;
select crema_private.track_updated_at('public.green_beans');

alter table public.green_beans enable row level security;
grant select on public.green_beans to anon, authenticated;
create policy public_read_active on public.green_beans for select to anon, authenticated using (is_active);
