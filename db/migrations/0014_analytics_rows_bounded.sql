-- Analytics and diagnostics rows are written by anyone holding the public key: each field gets a length bound,
-- and one statement adds at most 100 rows, so a single request cannot store megabytes. Rows stored before this
-- migration are left as they are (the checks apply to new and changed rows).
alter table public.page_views
  add constraint page_views_path_length check (octet_length(path) <= 2048) not valid,
  add constraint page_views_referrer_length check (octet_length(referrer) <= 2048) not valid,
  add constraint page_views_user_agent_length check (octet_length(user_agent) <= 512) not valid,
  add constraint page_views_session_id_length check (octet_length(session_id) <= 128) not valid;

alter table public.funnel_events
  add constraint funnel_events_event_length check (octet_length(event) <= 128) not valid,
  add constraint funnel_events_params_size check (octet_length(params::text) <= 8192) not valid,
  add constraint funnel_events_session_id_length check (octet_length(session_id) <= 128) not valid;

alter table public.diagnostic_events
  add constraint diagnostic_events_event_length check (octet_length(event) <= 128) not valid,
  add constraint diagnostic_events_params_size check (octet_length(params::text) <= 8192) not valid,
  add constraint diagnostic_events_session_id_length check (octet_length(session_id) <= 128) not valid,
  add constraint diagnostic_events_user_agent_length check (octet_length(user_agent) <= 512) not valid;

create function crema_private.limit_analytics_batch() returns trigger
  language plpgsql
  set search_path = pg_catalog
as $$
begin
  if (select count(*) from added) > 100 then
    raise exception 'at most 100 rows per request' using errcode = '54000';
  end if;
  return null;
end
$$;

do $$
declare
  t text;
begin
  foreach t in array array['page_views', 'funnel_events', 'diagnostic_events'] loop
    execute format('create trigger %I after insert on public.%I referencing new table as added '
                   'for each statement execute function crema_private.limit_analytics_batch()', t || '_batch_limit', t);
  end loop;
end
$$;
