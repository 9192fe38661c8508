-- A share is made to be seen: a shared profile inserted without is_public is public. Pages that leave the column
-- out (the log list's share) otherwise published profiles nobody could find. Rows already stored keep the
-- visibility they were given; changing them would publish what someone may have meant to keep private.
alter table public.shared_profiles alter column is_public set default true;
