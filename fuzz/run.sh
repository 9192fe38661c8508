#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in their own folder and runs
# each one, either for SECONDS of time or for RUNS executions:
#   fuzz/run.sh time SECONDS      (./crema fuzz [seconds])
#   fuzz/run.sh runs N            (the fuzz_findings benchmark)
# Seeds come from fuzz/corpus/<target>/; what a run discovers goes to <fuzz build>/corpus/, never into git. A crash,
# leak or sanitizer report is saved under <fuzz build>/findings/<target>/. Prints one "# <target>: N findings" line
# per target and, last, the total as "findings=N".
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
BUILD=${CREMA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
mode=${1:-time}
amount=${2:-60}
targets=(fuzz_query_grammar fuzz_request_plan fuzz_realtime_frame fuzz_bridge_message fuzz_s7_codec)

if [[ ! -f $BUILD/build.ninja ]]; then
  mkdir -p "$BUILD"
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCREMA_FUZZ=ON \
    "-DCREMA_COMPONENTS=common;bridge;cloud" >"$BUILD/cmake.log" 2>&1 || { cat "$BUILD/cmake.log" >&2; exit 1; }
fi
cmake --build "$BUILD" --target fuzz_targets >"$BUILD/build.log" 2>&1 || { tail -n 40 "$BUILD/build.log" >&2; exit 1; }

# A timed run forks, so one finding does not end it; a counted run stops at its first finding.
case $mode in
  time) limit=(-max_total_time="$amount" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1) ;;
  runs) limit=(-runs="$amount") ;;
  *) echo "usage: fuzz/run.sh time SECONDS | runs N" >&2; exit 2 ;;
esac

total=0
for target in "${targets[@]}"; do
  corpus=$BUILD/corpus/$target
  findings=$BUILD/findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n "$HERE/corpus/$target/"* "$corpus/" 2>/dev/null || true
  "$BUILD/bin/$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$BUILD/$target.log" 2>&1
  count=$(find "$findings" -type f | wc -l)
  echo "# $target: $count findings ($(grep -oE '^#[0-9]+' "$BUILD/$target.log" | tail -n 1 | tr -d '#') executions)"
  total=$((total + count))
done
echo "findings=$total"
