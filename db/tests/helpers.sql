-- Assertions and role switching for the SQL cases. Installed only into the throwaway test database.
-- Each case runs in one transaction that is rolled back, so role and claim settings are transaction-local.

create schema crema_test;
grant usage on schema crema_test to anon, authenticated;

-- Test accounts are named; their address is NAME@test.local.
create function crema_test.new_user(p_name text, p_meta jsonb default '{}') returns uuid
language sql
as $$
  insert into auth.users (email, raw_user_meta_data) values (p_name || '@test.local', p_meta) returning id
$$;

-- Readable from any role, since cases look users up after switching to one.
create function crema_test.uid(p_name text) returns uuid
language sql stable security definer
set search_path = pg_catalog
as $$
  select id from auth.users where email = p_name || '@test.local'
$$;

-- The same switch the gateway makes per request.
create function crema_test.login(p_name text) returns void
language plpgsql
as $$
begin
  perform set_config('role', 'authenticated', true);
  perform set_config('request.jwt.claims',
                     json_build_object('sub', crema_test.uid(p_name), 'role', 'authenticated')::text, true);
end
$$;

create function crema_test.as_anon() returns void
language plpgsql
as $$
begin
  perform set_config('role', 'anon', true);
  perform set_config('request.jwt.claims', '{"role":"anon"}', true);
end
$$;

create function crema_test.as_superuser() returns void
language plpgsql
as $$
begin
  perform set_config('role', 'none', true);
  perform set_config('request.jwt.claims', '', true);
end
$$;

create function crema_test.ok(p_cond boolean, p_what text) returns void
language plpgsql
as $$
begin
  if p_cond is not true then
    raise exception 'FAIL: %', p_what;
  end if;
end
$$;

create function crema_test.eq(p_actual anyelement, p_expected anyelement, p_what text) returns void
language plpgsql
as $$
begin
  if p_actual is distinct from p_expected then
    raise exception 'FAIL: % (expected %, got %)', p_what, p_expected, p_actual;
  end if;
end
$$;

-- Runs a statement that must fail with the given SQLSTATE (and, when given, a message containing p_message).
create function crema_test.fails(p_sql text, p_state text, p_what text, p_message text default null) returns void
language plpgsql
as $$
begin
  begin
    execute p_sql;
  exception when others then
    if sqlstate <> p_state or (p_message is not null and strpos(sqlerrm, p_message) = 0) then
      raise exception 'FAIL: % (expected error %, got % "%")', p_what, p_state, sqlstate, sqlerrm;
    end if;
    return;
  end;
  raise exception 'FAIL: % (expected error %, but the statement succeeded)', p_what, p_state;
end
$$;

-- Rows a query returns, or rows a data-changing statement touched.
create function crema_test.rows(p_sql text) returns bigint
language plpgsql
as $$
declare
  n bigint;
begin
  if p_sql ~* '^\s*select' then
    execute format('select count(*) from (%s) s', p_sql) into n;
  else
    execute p_sql;
    get diagnostics n = row_count;
  end if;
  return n;
end
$$;

-- An insert of one row from a JSON object; only the keys given are written, so column defaults apply.
create function crema_test.insert_sql(p_table text, p_row jsonb) returns text
language sql stable
as $$
  select format('insert into public.%I (%s) select %s from jsonb_populate_record(null::public.%I, %L::jsonb)',
                p_table, cols, cols, p_table, p_row)
  from (select string_agg(quote_ident(k), ', ') as cols from jsonb_object_keys(p_row) k) c
$$;

-- The same insert, answering the new row's id (so the row must also be readable by the current role).
create function crema_test.insert_row(p_table text, p_row jsonb) returns uuid
language plpgsql
as $$
declare
  new_id uuid;
begin
  execute crema_test.insert_sql(p_table, p_row) || ' returning id' into new_id;
  return new_id;
end
$$;

grant execute on all functions in schema crema_test to anon, authenticated;
