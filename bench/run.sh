#!/usr/bin/env bash
# The benchmark runner behind `./crema bench [name]`: runs one benchmark or all of them against the build in
# CREMA_BUILD_DIR; each benchmark is a folder of its own here. Every figure is one line
# "bench <name>: <value> <unit> (goal <op> <target>)"; lines starting with "#" add detail. Exits non-zero when a
# benchmark could not run; a figure that misses its goal is still just printed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export CREMA_BUILD_DIR=${CREMA_BUILD_DIR:-$here/../build}
bin=$CREMA_BUILD_DIR/bin
all=(serial_transfer invoke_roundtrip poll_cycle startup rest signin realtime engine_tick cremadelta_step save_soak live_chart
  viewlog_open loglist_append dashboard_open cupping_load fuzz_findings)

# Every libFuzzer target for 2,000,000 executions; a finding is any crash, leak or sanitizer report.
fuzz_findings() {
  local out
  out=$("$here/../fuzz/run.sh" runs 2000000) || return 1
  grep '^#' <<<"$out"
  echo "bench fuzz_findings: $(sed -n 's/^findings=//p' <<<"$out") count (goal = 0)"
}

run_one() {
  case $1 in
    serial_transfer) "$bin/bench-serial-transfer" "$bin/roaster-sim" ;;
    invoke_roundtrip | poll_cycle | engine_tick | cremadelta_step | startup | viewlog_open | loglist_append | dashboard_open | cupping_load) node "$here/$1/$1.mjs" ;;
    rest) "$here/cloud/run.sh" ;;
    signin) "$here/accounts/run.sh" ;;
    realtime) "$here/realtime/run.sh" ;;
    save_soak) "$here/save_soak/run.sh" ;;
    live_chart) "$here/live_chart/run.sh" ;;
    fuzz_findings) fuzz_findings ;;
    *)
      echo "bench: unknown benchmark '$1' (known: ${all[*]})" >&2
      return 2
      ;;
  esac
}

selected=("${@:-${all[@]}}")
failed=0
for name in "${selected[@]}"; do
  if ! run_one "$name"; then
    echo "bench: $name did not run to the end" >&2
    failed=1
  fi
done
exit $failed
