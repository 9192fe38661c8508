#!/usr/bin/env bash
# Runs every test suite that exists, collects their JUnit reports and ends with the line "N passed, N failed".
# A suite that fails without reporting a failing case (a crash, a broken set-up) counts as one failure.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CREMA_BUILD_DIR:-$ROOT/build}"
RESULTS="$BUILD/test-results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
export CREMA_BUILD_DIR="$BUILD"
export CREMA_ROASTER_SIM="$BUILD/bin/roaster-sim"

crashed=()

# CREMA_SUITES, when set, names the suites to run (the sanitizer build leaves out the window suites).
wanted() { [ -z "${CREMA_SUITES:-}" ] || [[ " $CREMA_SUITES " == *" $1 "* ]]; }

run_suite() {
  local name="$1"
  shift
  wanted "$name" || return 0
  printf '\n=== %s ===\n' "$name"
  if ! "$@"; then crashed+=("$name"); fi
}

vitest_suite() {
  local name="$1" dir="$2" config="$3"
  [ -f "$dir/$config" ] || return 0
  run_suite "$name" bash -c "cd '$dir' && npx vitest run --config '$config' --reporter=default \
    --reporter=junit --outputFile.junit='$RESULTS/$name.xml'"
}

run_suite native ctest --test-dir "$BUILD" --output-on-failure --output-junit "$RESULTS/native.xml"
vitest_suite web "$ROOT/web" vitest.config.ts
[ -x "$ROOT/db/tests/run.sh" ] && run_suite db env CREMA_JUNIT_OUT="$RESULTS/db.xml" "$ROOT/db/tests/run.sh"
vitest_suite protocol "$ROOT/tests" protocol/vitest.config.ts
vitest_suite accounts "$ROOT/tests" accounts/vitest.config.ts
vitest_suite browser "$ROOT/tests" browser/vitest.config.ts
vitest_suite bridge "$ROOT/tests" bridge/vitest.config.ts
vitest_suite catalogue "$ROOT/tests" catalogue/vitest.config.ts
vitest_suite realtime "$ROOT/tests" realtime/vitest.config.ts
vitest_suite hostile "$ROOT/tests" hostile/vitest.config.ts
vitest_suite desktop "$ROOT/tests" desktop/vitest.config.ts

echo
exec node "$ROOT/tests/summary.mjs" "$RESULTS" "${crashed[@]}"
