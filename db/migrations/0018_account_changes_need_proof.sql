-- Changing the password needs proof the person at the keyboard knows it (a password sign-in of this session within
-- p_recent) or came through a recovery link (a recovery session within the hour); the change ends every other
-- session of the user. Failed sign-ins slow an account down instead of locking it.

create function auth.update_user_with_proof(p_user uuid, p_session uuid, p_password_hash text, p_data jsonb,
                                            p_recent interval)
returns table (outcome text, user_object jsonb)
language plpgsql
as $$
declare
  s auth.sessions;
  u jsonb;
begin
  select * into s from auth.sessions where id = p_session and user_id = p_user and revoked_at is null;
  if not found then
    return query select 'session_gone', null::jsonb;
    return;
  end if;
  if p_password_hash is not null
     and not ((s.method = 'password' and s.created_at > now() - p_recent)
              or (s.method = 'recovery' and s.created_at > now() - interval '1 hour')) then
    return query select 'reauthentication_needed', null::jsonb;
    return;
  end if;
  u := auth.update_user(p_user, p_session, null, p_password_hash, p_data);
  if p_password_hash is not null then
    perform auth.end_sessions(p_user, p_session, 'others');
  end if;
  return query select 'ok', u;
end
$$;

-- Besides the account-wide count of the last hour: how often this address failed for the account in that hour,
-- and how many seconds it must still wait before its next try is checked. The wait applies only once the account
-- is past p_limit failures: min(2^(n-1), 900) seconds after the address's last failure, n being its failures, so
-- an address that never failed is checked at once.
create function auth.sign_in_candidate_from(p_email text, p_address text, p_limit integer)
returns table (user_id uuid, password_hash text, recent_failures integer, wait_seconds integer, blocked boolean)
language sql stable
as $$
  with account as (
    select u.id, u.encrypted_password, coalesce(u.banned_until > now(), false) or u.deleted_at is not null as blocked,
           (select count(*) from auth.failed_sign_ins f
             where f.user_id = u.id and f.attempted_at > now() - interval '1 hour')::integer as failures
    from auth.users u
    where lower(u.email) = lower(p_email)
  ), mine as (
    select a.id, count(f.*)::integer as failures, max(f.attempted_at) as last_failure
    from account a
    left join auth.failed_sign_ins f
      on f.user_id = a.id and f.client_address = p_address and f.attempted_at > now() - interval '1 hour'
    group by a.id
  )
  select a.id, a.encrypted_password, a.failures,
         case when a.failures < p_limit or m.failures = 0 then 0
              else greatest(0, ceil(extract(epoch from
                     m.last_failure + least(power(2, m.failures - 1), 900) * interval '1 second' - now())))::integer
         end,
         a.blocked
  from account a join mine m on m.id = a.id
$$;

create index failed_sign_ins_user_address_idx on auth.failed_sign_ins (user_id, client_address, attempted_at);

grant execute on function auth.update_user_with_proof(uuid, uuid, text, jsonb, interval),
  auth.sign_in_candidate_from(text, text, integer)
  to service_role;
