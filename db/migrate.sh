#!/usr/bin/env bash
# Applies db/migrations/NNNN_name.sql in name order to the database the libpq environment names
# (PGHOST, PGPORT, PGUSER, PGDATABASE), each file and its record in one transaction; applied files are skipped.
# Usage: migrate.sh [MIGRATIONS_DIR]
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MIGRATIONS=${1:-$HERE/migrations}

psql_() {
  PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 "$@"
}

# Kept out of `public` so the record never shows through the REST gateway.
psql_ -tA >/dev/null <<'SQL'
create schema if not exists crema_meta;
create table if not exists crema_meta.migrations (
  name text primary key,
  applied_at timestamptz not null default now()
);
SQL

applied=$(psql_ -tA -c 'select name from crema_meta.migrations order by name')
count=0
shopt -s nullglob
for file in "$MIGRATIONS"/[0-9][0-9][0-9][0-9]_*.sql; do
  name=$(basename "$file")
  if [[ ! $name =~ ^[0-9]{4}_[a-z0-9_]+\.sql$ ]]; then
    echo "migrate.sh: bad migration file name: $name" >&2
    exit 1
  fi
  if grep -qxF "$name" <<<"$applied"; then
    continue
  fi
  # Result rows of the migration's own statements are noise; errors still reach stderr.
  if ! psql_ --single-transaction -v name="$name" -f "$file" -f - >/dev/null \
    <<<"insert into crema_meta.migrations (name) values (:'name');"; then
    echo "migrate.sh: migration $name failed; nothing of it was applied, later migrations were not tried" >&2
    exit 1
  fi
  echo "migrate.sh: applied $name"
  count=$((count + 1))
done
echo "migrate.sh: $count applied to ${PGDATABASE:-?}"
