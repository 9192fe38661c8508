-- A table someone forgets to protect is open to every signed-in user; a view that is not security_invoker reads
-- its tables as their owner and skips their row policies.
do $$
declare
  open_tables text;
  definer_views text;
begin
  select string_agg(c.relname, ', ' order by c.relname) into open_tables
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind in ('r', 'p') and not c.relrowsecurity;
  perform crema_test.ok(open_tables is null, 'tables without row-level security: ' || open_tables);

  select string_agg(c.relname, ', ' order by c.relname) into definer_views
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind in ('v', 'm')
    and not coalesce('security_invoker=true' = any (c.reloptions), false);
  perform crema_test.ok(definer_views is null, 'views that bypass row policies: ' || definer_views);
end
$$;

-- Every row owned by a user goes when the account goes.
do $$
declare
  loose text;
begin
  select string_agg(format('%s.%s', c.relname, a.attname), ', ') into loose
  from pg_attribute a
  join pg_class c on c.oid = a.attrelid
  join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind = 'r' and a.attname in ('user_id', 'follower_id', 'following_id')
    and not exists (
      select 1 from pg_constraint k
      where k.conrelid = c.oid and k.contype = 'f' and k.confrelid = 'auth.users'::regclass
        and k.conkey = array[a.attnum] and k.confdeltype = 'c');
  perform crema_test.ok(loose is null, 'owner columns without a cascading key to auth.users: ' || loose);
end
$$;

-- The migration record and helpers stay out of what request roles can reach.
do $$
begin
  perform crema_test.ok(not has_schema_privilege('anon', 'crema_meta', 'usage'), 'anon can use crema_meta');
  perform crema_test.ok(not has_schema_privilege('authenticated', 'crema_meta', 'usage'),
                        'authenticated can use crema_meta');
  perform crema_test.ok(not has_table_privilege('authenticated', 'auth.users', 'select'),
                        'authenticated can read auth.users');
end
$$;
