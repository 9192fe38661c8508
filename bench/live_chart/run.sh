#!/usr/bin/env bash
# Live chart benchmarks (chart_append_ratio, overlay_append, live_heap_ratio) in headless Chromium; see live_chart.mjs.
# Arguments: benchmark names to run (default both), or "--screenshot DIR" for the mid-roast PNGs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec node "$here/live_chart.mjs" "$@"
