-- Realtime plumbing for crema-cloud. A changed notifications row is announced with pg_notify carrying only its key
-- (and, for a delete, the owner the row had): the service reads the row again under each subscriber's own role, so
-- row-level security decides who sees it and nothing private travels in the notification itself.
-- Broadcasts between service instances go through pg_notify too; one too large for a notification (8000 bytes)
-- waits in an unlogged table for a minute while the notification carries its key.

create function crema_private.notify_row_change() returns trigger
language plpgsql
set search_path = pg_catalog
as $$
declare
  key text;
  owner uuid;
begin
  if tg_op = 'DELETE' then
    key := old.id::text;
    owner := old.user_id;
  else
    key := new.id::text;
  end if;
  perform pg_notify('crema_realtime_changes', json_build_object(
    'schema', tg_table_schema, 'table', tg_table_name, 'op', tg_op, 'id', key, 'user_id', owner, 'at', now())::text);
  return null;
end
$$;

create trigger realtime_changes after insert or update or delete on public.notifications
  for each row execute function crema_private.notify_row_change();

create schema crema_realtime;
revoke all on schema crema_realtime from public;
grant usage on schema crema_realtime to authenticator;

create unlogged table crema_realtime.relay_payloads (
  id bigint generated always as identity primary key,
  body text not null,
  created_at timestamptz not null default now()
);
create index relay_payloads_created_idx on crema_realtime.relay_payloads (created_at);
grant select, insert, delete on crema_realtime.relay_payloads to authenticator;
