-- The roastery's business records: products, customers, orders with their channel connections, production runs
-- and delivery notes. Amounts are whole won unless a column says otherwise.

create table public.products (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  product_code text not null,
  barcode text,
  name text not null,
  description text,
  is_product_line boolean not null default false,
  parent_id uuid references public.products (id) on delete cascade,
  bean_id uuid references public.coffees (id) on delete set null,
  bean_name text,
  bean_origin text,
  bean_blend jsonb check (bean_blend is null or jsonb_typeof(bean_blend) = 'array'),
  roast_level text,
  weight_g integer check (weight_g >= 0),
  package_type text,
  grind_size text,
  shelf_life_days integer not null default 90 check (shelf_life_days between 0 and 3650),
  unit_price integer check (unit_price >= 0),
  cost_price integer check (cost_price >= 0),
  -- Goes below zero when more is delivered than was produced; screens highlight that.
  stock_quantity integer not null default 0,
  is_active boolean not null default true,
  created_at timestamptz not null default now(),
  unique (user_id, product_code)
);
create index products_user_name_idx on public.products (user_id, is_product_line desc, name);
create index products_parent_idx on public.products (parent_id);
create index products_bean_idx on public.products (bean_id);
select crema_private.protect_owned('public.products');

create table public.customers (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  customer_code text,
  business_name text not null,
  business_number text,
  representative text,
  business_type text,
  business_category text,
  contact_name text,
  phone text,
  email text,
  address text,
  shipping_address text,
  payment_terms text,
  credit_limit integer check (credit_limit >= 0),
  notes text,
  is_active boolean not null default true,
  created_at timestamptz not null default now()
);
create index customers_user_created_idx on public.customers (user_id, created_at desc, id desc);
create index customers_user_name_idx on public.customers (user_id, business_name);
select crema_private.protect_owned('public.customers');

create table public.orders (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  channel text not null default 'manual',
  channel_order_id text,
  customer_id uuid references public.customers (id) on delete set null,
  customer_name text,
  product_id uuid references public.products (id) on delete set null,
  product_name text not null,
  option_name text,
  quantity numeric(12, 2) not null check (quantity > 0),
  unit text not null default 'ea' check (unit in ('ea', 'kg')),
  amount numeric(14, 2),
  status text not null default 'pending' check (status in ('pending', 'preparing', 'shipped', 'done', 'canceled')),
  ordered_at timestamptz not null default now(),
  memo text,
  raw jsonb,
  invoice_no text,
  courier text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index orders_user_ordered_idx on public.orders (user_id, ordered_at desc, id);
-- Import duplicates are detected by (channel, channel_order_id); not unique, since an edited order turns manual.
create index orders_user_channel_order_idx on public.orders (user_id, channel, channel_order_id)
  where channel_order_id is not null;
create index orders_customer_idx on public.orders (customer_id);
create index orders_product_idx on public.orders (product_id);
select crema_private.track_updated_at('public.orders');
select crema_private.protect_owned('public.orders');

-- Credentials for outside order collection, written by the page (as an upsert on user_id, channel) and used by
-- the service. The owner may read them too: an upsert reading excluded.api_key needs select on that column.
create table public.channel_connections (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  channel text not null,
  api_key text,
  contract_code text,
  enabled boolean not null default true,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (user_id, channel)
);
select crema_private.track_updated_at('public.channel_connections');

select crema_private.protect_owned('public.channel_connections');

create table public.production_entries (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  production_date date not null default current_date,
  manufacture_date date not null default current_date,
  expiry_date date,
  product_id uuid references public.products (id) on delete set null,
  product_code text,
  product_name text,
  batch_code text not null,
  lot_number text,
  units_produced integer not null check (units_produced >= 1),
  weight_per_unit_g integer not null check (weight_per_unit_g >= 0),
  total_weight_kg numeric(12, 2) not null check (total_weight_kg >= 0),
  roasted_bean_used_kg numeric(12, 2) check (roasted_bean_used_kg >= 0),
  waste_kg numeric(12, 2) not null default 0 check (waste_kg >= 0),
  operator text,
  quality_check_passed boolean not null default true,
  notes text,
  status text not null default 'confirmed',
  roasting_batch_ids uuid[],
  created_at timestamptz not null default now(),
  check (waste_kg <= total_weight_kg)
);
create index production_entries_user_date_idx on public.production_entries (user_id, production_date desc);
create index production_entries_product_idx on public.production_entries (product_id);
select crema_private.protect_owned('public.production_entries');

create table public.delivery_entries (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  delivery_date date not null default current_date,
  delivery_number text not null,
  -- The trading name is copied, so a delivery note outlives its customer.
  customer_id uuid references public.customers (id) on delete set null,
  customer_name text,
  shipping_address text,
  items jsonb not null default '[]'::jsonb check (jsonb_typeof(items) = 'array'),
  subtotal integer not null default 0 check (subtotal >= 0),
  tax_amount integer not null default 0 check (tax_amount >= 0),
  total_amount integer not null default 0 check (total_amount >= 0),
  payment_method text check (payment_method in ('cash', 'transfer', 'card', 'credit')),
  payment_status text not null default 'pending' check (payment_status in ('pending', 'partial', 'paid')),
  paid_amount integer not null default 0 check (paid_amount >= 0),
  invoice_issued boolean not null default false,
  delivery_status text not null default 'pending'
    check (delivery_status in ('pending', 'shipped', 'delivered', 'returned')),
  status text not null default 'confirmed' check (status in ('confirmed', 'draft')),
  notes text,
  created_at timestamptz not null default now(),
  check (paid_amount <= total_amount)
);
create index delivery_entries_user_date_idx on public.delivery_entries (user_id, delivery_date desc);
create index delivery_entries_customer_idx on public.delivery_entries (customer_id);
select crema_private.protect_owned('public.delivery_entries');
