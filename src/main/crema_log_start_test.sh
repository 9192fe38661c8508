#!/usr/bin/env bash
# crema-log as a whole program: the exit code without a display, the bridge process started with the window and
# killed at exit (after the benchmark's DOMContentLoaded hook and after SIGTERM), and a missing bridge that only
# costs one stderr line. Usage: crema_log_start_test.sh <path to crema-log>
set -uo pipefail
host=$(realpath "$1")
failures=0
check() {  # check <description> <command...>
  if "${@:2}"; then echo "ok - $1"; else echo "FAILED - $1"; failures=$((failures + 1)); fi
}

if [ -z "${CREMA_START_TEST_UNDER_XVFB:-}" ]; then
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$host" 2>&1 >/dev/null); code=$?
  check "no display: exit code 2" test "$code" -eq 2
  check "no display: the stderr line" test "$err" = \
    "crema-log: the desktop window needs a display (DISPLAY or WAYLAND_DISPLAY); run under Xvfb or use ./crema serve"
  CREMA_START_TEST_UNDER_XVFB=1 xvfb-run -a "$0" "$@" || failures=$((failures + 1))
  [ "$failures" -eq 0 ]
  exit
fi

work=$(mktemp -d /tmp/crema-log-start-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
cp "$host" "$work/bin/crema-log"
cat >"$work/bin/crema-bridge" <<SH
#!/bin/sh
echo "\$\$ \$CREMA_BRIDGE_EMBEDDED" > "$work/bridge.tmp" && mv "$work/bridge.tmp" "$work/bridge"
exec sleep 600
SH
chmod +x "$work/bin/crema-bridge"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
# In a sanitizer build, leaks are told apart by the library that allocated them (the suppressions of --sanitize);
# GLib has no frame pointers, so only the slow unwinder sees past g_malloc.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"; fi

bridge_gone() {
  local pid
  pid=$(cut -d' ' -f1 "$work/bridge")
  ! [ -d "/proc/$pid" ] || grep -q ') Z ' "/proc/$pid/stat"
}

# 1. Start, reach the sign-in page's DOMContentLoaded, quit through the normal exit path.
CREMA_EXIT_AFTER_DOMCONTENTLOADED=1 timeout 90 "$work/bin/crema-log" >"$work/out" 2>"$work/err"
code=$?
check "bench exit: exit code 0" test "$code" -eq 0
check "bench exit: stdout lines in order" diff <(grep -e '^\[CremaBridge\]' -e '^\[bench\]' "$work/out") - <<'TXT'
[CremaBridge] 내장 브릿지 sidecar 기동됨 (ws://localhost:8765)
[bench] DOMContentLoaded
[CremaBridge] 앱 종료 — 내장 브릿지 종료됨
TXT
check "bench exit: the bridge saw CREMA_BRIDGE_EMBEDDED=1" grep -q ' 1$' "$work/bridge"
check "bench exit: no bridge left" bridge_gone
check "bench exit: web view data under the data folder" test -d "$work/home/data/CremaLog/webview"

# 2. SIGTERM while running: the exit event still kills the bridge.
rm -f "$work/bridge"
"$work/bin/crema-log" >"$work/out" 2>"$work/err" &
host_pid=$!
for _ in $(seq 200); do [ -f "$work/bridge" ] && break; sleep 0.1; done
sleep 1
kill -TERM "$host_pid"
wait "$host_pid"
code=$?
check "SIGTERM: exit code 0" test "$code" -eq 0
check "SIGTERM: stop line" grep -qx '\[CremaBridge\] 앱 종료 — 내장 브릿지 종료됨' "$work/out"
check "SIGTERM: no bridge left" bridge_gone

# 3. No bridge beside the host: one stderr line, the window still comes up.
rm "$work/bin/crema-bridge"
CREMA_EXIT_AFTER_DOMCONTENTLOADED=1 timeout 90 "$work/bin/crema-log" >"$work/out" 2>"$work/err"
code=$?
check "missing bridge: exit code 0" test "$code" -eq 0
check "missing bridge: load-failure line" grep -qx "\[CremaBridge\] sidecar 로드 실패: $work/bin/crema-bridge: No such file or directory" "$work/err"
check "missing bridge: page still loads" grep -qx '\[bench\] DOMContentLoaded' "$work/out"
check "missing bridge: no stop line" bash -c "! grep -q '앱 종료' '$work/out'"

echo "$failures failed"
[ "$failures" -eq 0 ]
