#!/usr/bin/env bash
# Database tests: a throwaway cluster, the migrations applied to a fresh database (twice), then every case in
# cases/*.sql run in its own rolled-back transaction. Prints `ok NAME` / `not ok NAME` per case, a closing count,
# and writes JUnit XML to $CREMA_JUNIT_OUT when set. Exits non-zero on any failure.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DB_DIR=$(dirname "$HERE")
PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/crema-dbtest.XXXXXX")
chmod 0755 "$WORK"
CLUSTER=$WORK/pg
PORT=
cleanup() {
  "$DB_DIR/cluster.sh" stop "$CLUSTER" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

declare -a NAMES=() FAILURES=()
passed=0
failed=0

report() { # name, failure text ('' when passed)
  NAMES+=("$1")
  FAILURES+=("$2")
  if [[ -z $2 ]]; then
    echo "ok $1"
    passed=$((passed + 1))
  else
    echo "not ok $1"
    echo "#   ${2//$'\n'/$'\n'#   }"
    failed=$((failed + 1))
  fi
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start_cluster() {
  local _
  for _ in 1 2 3 4 5; do
    PORT=$((20000 + RANDOM % 40000))
    port_free "$PORT" || continue
    if "$DB_DIR/cluster.sh" start "$CLUSTER" "$PORT" --fast >/dev/null 2>"$WORK/start.err"; then
      return 0
    fi
  done
  cat "$WORK/start.err" >&2
  return 1
}

sql() { # db, then psql arguments
  local db=$1
  shift
  PGOPTIONS="-c client_min_messages=warning" "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
    -h "$CLUSTER" -p "$PORT" -U postgres -d "$db" "$@"
}

write_junit() {
  local out=$1 i name failure esc
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"db\" tests=\"${#NAMES[@]}\" failures=\"$failed\">"
    for i in "${!NAMES[@]}"; do
      name=${NAMES[$i]}
      failure=${FAILURES[$i]}
      if [[ -z $failure ]]; then
        echo "  <testcase classname=\"db\" name=\"$name\"/>"
      else
        esc=$(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$failure")
        echo "  <testcase classname=\"db\" name=\"$name\"><failure message=\"failed\">$esc</failure></testcase>"
      fi
    done
    echo '</testsuite>'
  } >"$out"
}

# A second run must apply nothing and leave the record as it was.
check_migrate_twice() {
  local first second
  first=$("$DB_DIR/cluster.sh" migrate "$CLUSTER" "$PORT" crema_test 2>&1) || {
    report migrate_fresh_database "$first"
    return 1
  }
  local expected
  expected=$(find "$DB_DIR/migrations" -name '[0-9][0-9][0-9][0-9]_*.sql' | wc -l)
  if grep -q "migrate.sh: $expected applied to crema_test" <<<"$first"; then
    report migrate_fresh_database ""
  else
    report migrate_fresh_database "expected $expected migrations applied, got:"$'\n'"$first"
  fi
  second=$("$DB_DIR/cluster.sh" migrate "$CLUSTER" "$PORT" crema_test 2>&1) || true
  local recorded
  recorded=$(sql crema_test -tA -c 'select count(*) from crema_meta.migrations')
  if grep -q 'migrate.sh: 0 applied to crema_test' <<<"$second" && [[ $recorded == "$expected" ]]; then
    report migrate_again_applies_nothing ""
  else
    report migrate_again_applies_nothing "second run:"$'\n'"$second"$'\n'"recorded: $recorded"
  fi
}

# A failing migration leaves nothing of itself behind, and the ones after it are not tried.
check_migrate_stops_on_error() {
  local dir=$WORK/bad-migrations out rc=0
  mkdir -p "$dir"
  echo 'create table public.first_one (id int);' >"$dir/0001_first.sql"
  printf 'create table public.half_done (id int);\nselect 1/0;\n' >"$dir/0002_broken.sql"
  echo 'create table public.after_broken (id int);' >"$dir/0003_after.sql"
  sql postgres -c 'create database crema_bad'
  out=$(PGHOST=$CLUSTER PGPORT=$PORT PGUSER=postgres PGDATABASE=crema_bad "$DB_DIR/migrate.sh" "$dir" 2>&1) || rc=$?
  local state
  state=$(sql crema_bad -tA -c "select string_agg(name, ',' order by name) from crema_meta.migrations" \
    -c "select to_regclass('public.half_done') is null, to_regclass('public.after_broken') is null")
  sql postgres -c 'drop database crema_bad'
  if ((rc != 0)) && grep -q 'migration 0002_broken.sql failed' <<<"$out" && [[ $state == $'0001_first.sql\nt|t' ]]; then
    report migrate_stops_on_first_error ""
  else
    report migrate_stops_on_first_error "exit $rc, state ${state//$'\n'/ }, output:"$'\n'"$out"
  fi
}

# Two sessions change one lot and one coffee at once, hundreds of times, with many refusals near zero: the stored
# figure must equal the start plus every change that was answered as applied, and never go below zero.
check_concurrent_stock_changes() {
  local user=00000000-0000-0000-0000-00000000aa01 lot=00000000-0000-0000-0000-00000000aa02
  local coffee=00000000-0000-0000-0000-00000000aa03 session worker_a worker_b i
  sql crema_test -c "insert into auth.users (id, email) values ('$user', 'race@test.local')" \
    -c "insert into public.coffees (id, user_id, name, green_stock) values ('$coffee', '$user', 'race', 10)" \
    -c "insert into public.green_bean_lots (id, user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
        values ('$lot', '$user', 'RACE', 'race', 10, 10)" >/dev/null
  session="set role authenticated;
select set_config('request.jwt.claims', '{\"sub\":\"$user\",\"role\":\"authenticated\"}', false) is null;"
  worker_a=$session worker_b=$session
  for ((i = 0; i < 300; i++)); do
    worker_a+="
select 'L-7', count(*) from public.adjust_green_bean_lot_stock('$lot', -0.07, true);
select 'C-7', count(*) from public.adjust_coffee_stock('$coffee', 'green_stock', -0.07);"
    worker_b+="
select 'L+3', count(*) from public.adjust_green_bean_lot_stock('$lot', 0.03, true);
select 'L-5', count(*) from public.adjust_green_bean_lot_stock('$lot', -0.05, true);
select 'C+3', count(*) from public.adjust_coffee_stock('$coffee', 'green_stock', 0.03);
select 'C-5', count(*) from public.adjust_coffee_stock('$coffee', 'green_stock', -0.05);"
  done
  local psql=("$PG_BIN/psql" -X -q -tA -v ON_ERROR_STOP=0 -h "$CLUSTER" -p "$PORT" -U postgres -d crema_test)
  "${psql[@]}" <<<"$worker_a" >"$WORK/race-a.out" 2>/dev/null &
  local pid_a=$!
  "${psql[@]}" <<<"$worker_b" >"$WORK/race-b.out" 2>/dev/null
  wait "$pid_a"
  # Applied changes in hundredths of a kilogram, per figure ("L" the lot, "C" the coffee).
  applied() {
    awk -F'|' -v kind="$1" 'substr($1, 1, 1) == kind && $2 == 1 {
      sum += (substr($1, 2, 1) == "+" ? 1 : -1) * substr($1, 3) } END { print 1000 + sum }' "$WORK"/race-?.out
  }
  local want_lot want_coffee stored refusals
  want_lot=$(applied L)
  want_coffee=$(applied C)
  stored=$(sql crema_test -tA -c "select (select current_quantity_kg * 100 from public.green_bean_lots where id = '$lot')::int
    || ' ' || (select green_stock * 100 from public.coffees where id = '$coffee')::int")
  refusals=$(grep -c '|0$' "$WORK/race-a.out" "$WORK/race-b.out" | awk -F: '{ n += $2 } END { print n }')
  sql crema_test -c "delete from auth.users where id = '$user'" >/dev/null
  if [[ $stored == "$want_lot $want_coffee" ]] && ((refusals > 0)); then
    report concurrent_stock_changes_lose_nothing ""
  else
    report concurrent_stock_changes_lose_nothing \
      "stored (lot coffee, hundredths) $stored, applied answers say $want_lot $want_coffee, lot refusals $refusals"
  fi
}

# Two windows synchronising the same queued roast at once: the first holds its insert open for a second while the
# second arrives; both must report it synchronised, and it is stored once.
check_concurrent_sync_of_one_roast() {
  local user=00000000-0000-0000-0000-00000000ab01 session answers rows
  sql crema_test -c "insert into auth.users (id, email) values ('$user', 'sync-race@test.local')" >/dev/null
  session="set role authenticated;
select set_config('request.jwt.claims', '{\"sub\":\"$user\",\"role\":\"authenticated\"}', false) is null;"
  local call="select public.sync_offline_roasting_logs('[{\"log_name\": \"race\", \"client_uuid\": \"sync-race-1\"}]')
  ->> 'failed_count';"
  local psql=("$PG_BIN/psql" -X -q -tA -v ON_ERROR_STOP=0 -h "$CLUSTER" -p "$PORT" -U postgres -d crema_test)
  "${psql[@]}" <<<"$session
begin;
$call
select pg_sleep(1.5) is null;
commit;" >"$WORK/sync-a.out" 2>&1 &
  local pid_a=$!
  sleep 0.5
  "${psql[@]}" <<<"$session
$call" >"$WORK/sync-b.out" 2>&1
  wait "$pid_a"
  answers=$(grep -hx '[0-9]*' "$WORK/sync-a.out" "$WORK/sync-b.out" | tr '\n' ' ')
  rows=$(sql crema_test -tA -c "select count(*) from public.roasting_logs where client_uuid = 'sync-race-1'")
  sql crema_test -c "delete from auth.users where id = '$user'" >/dev/null
  if [[ $answers == "0 0 " && $rows == 1 ]]; then
    report concurrent_sync_of_one_roast_stores_it_once ""
  else
    report concurrent_sync_of_one_roast_stores_it_once "failed counts '$answers', rows $rows"
  fi
}

# Two ledger synchronisations draw the same roast at once: the first holds its transaction open for a second while
# the second arrives. One draw, one roasting row, and the second is told the roast is already synchronised.
check_concurrent_ledger_sync_of_one_roast() {
  local user=00000000-0000-0000-0000-00000000ac01 lot=00000000-0000-0000-0000-00000000ac02
  local log=00000000-0000-0000-0000-00000000ac03 session answers state
  sql crema_test -c "insert into auth.users (id, email) values ('$user', 'draw-race@test.local')" \
    -c "insert into public.green_bean_lots (id, user_id, lot_number, bean_name, initial_quantity_kg, current_quantity_kg)
        values ('$lot', '$user', 'DRAW', 'race', 10, 10)" \
    -c "insert into public.roasting_logs (id, user_id, bean_name, input_amount) values ('$log', '$user', 'race', 3000)" \
    >/dev/null
  session="set role authenticated;
select set_config('request.jwt.claims', '{\"sub\":\"$user\",\"role\":\"authenticated\"}', false) is null;"
  local call="select public.draw_roast_from_lot('$log', '$lot');"
  local psql=("$PG_BIN/psql" -X -q -tA -v ON_ERROR_STOP=0 -h "$CLUSTER" -p "$PORT" -U postgres -d crema_test)
  "${psql[@]}" <<<"$session
begin;
$call
select pg_sleep(1.5) is null;
commit;" >"$WORK/draw-a.out" 2>&1 &
  local pid_a=$!
  sleep 0.5
  "${psql[@]}" <<<"$session
$call" >"$WORK/draw-b.out" 2>&1
  wait "$pid_a"
  answers=$(grep -hxE 'drawn|already_synced|insufficient|not_found' "$WORK/draw-a.out" "$WORK/draw-b.out" | tr '\n' ' ')
  state=$(sql crema_test -tA -c "select (select current_quantity_kg from public.green_bean_lots where id = '$lot')
    || ' ' || (select count(*) from public.green_bean_transactions where reference_id = '$log')")
  sql crema_test -c "delete from auth.users where id = '$user'" >/dev/null
  if [[ $answers == "drawn already_synced " && $state == "7.00 1" ]]; then
    report concurrent_ledger_sync_of_one_roast_draws_it_once ""
  else
    report concurrent_ledger_sync_of_one_roast_draws_it_once "answers '$answers', lot and rows '$state'"
  fi
}

# Two windows create a plan at once: the first holds its transaction open for a second while the second arrives.
# Both are answered with a plan, and only the later one stays active.
check_concurrent_plan_creates() {
  local user=00000000-0000-0000-0000-00000000ad01 session answers state
  sql crema_test -c "insert into auth.users (id, email) values ('$user', 'plan-race@test.local')" >/dev/null
  session="set role authenticated;
select set_config('request.jwt.claims', '{\"sub\":\"$user\",\"role\":\"authenticated\"}', false) is null;"
  local psql=("$PG_BIN/psql" -X -q -tA -v ON_ERROR_STOP=0 -h "$CLUSTER" -p "$PORT" -U postgres -d crema_test)
  "${psql[@]}" <<<"$session
begin;
select public.create_roasting_plan('first', '[{\"source_type\": \"coffee\"}]') ->> 'name';
select pg_sleep(1.5) is null;
commit;" >"$WORK/plan-a.out" 2>&1 &
  local pid_a=$!
  sleep 0.5
  "${psql[@]}" <<<"$session
select public.create_roasting_plan('second', '[{\"source_type\": \"coffee\"}]') ->> 'name';" >"$WORK/plan-b.out" 2>&1
  wait "$pid_a"
  answers=$(grep -hxE 'first|second' "$WORK/plan-a.out" "$WORK/plan-b.out" | tr '\n' ' ')
  state=$(sql crema_test -tA -c "select string_agg(name || ':' || status, ' ' order by name)
    from public.roasting_plans where user_id = '$user'")
  sql crema_test -c "delete from auth.users where id = '$user'" >/dev/null
  if [[ $answers == "first second " && $state == "first:archived second:active" ]]; then
    report concurrent_plan_creates_leave_one_active ""
  else
    report concurrent_plan_creates_leave_one_active "answers '$answers', plans '$state'"
  fi
}

run_case() {
  local file=$1 name out
  name=$(basename "$file" .sql)
  if out=$({
    echo 'begin;'
    cat "$file"
    echo
    echo 'rollback;'
  } | sql crema_test 2>&1 >/dev/null); then
    report "$name" ""
  else
    report "$name" "$(grep -v '^\s*$' <<<"$out" | head -n 20)"
  fi
}

finish() {
  echo "db: $passed passed, $failed failed"
  if [[ -n ${CREMA_JUNIT_OUT:-} ]]; then
    write_junit "$CREMA_JUNIT_OUT"
  fi
  ((failed == 0))
}

main() {
  if ! start_cluster; then
    report start_cluster "the test cluster did not start"
    finish
  fi
  # Without a migrated database no case can run.
  check_migrate_twice || finish
  check_migrate_stops_on_error
  check_concurrent_stock_changes
  check_concurrent_sync_of_one_roast
  check_concurrent_ledger_sync_of_one_roast
  check_concurrent_plan_creates
  sql crema_test -f "$HERE/helpers.sql" >/dev/null
  local file
  for file in "$HERE"/cases/*.sql; do
    run_case "$file"
  done
  finish
}

main "$@"
