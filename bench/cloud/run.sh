#!/usr/bin/env bash
# crema-cloud benchmarks: single-row GET through the gateway (wrk) against pgbench replaying the gateway's own
# transaction on the same database, and the cost of a different token on every request. See gateway_bench.mjs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec node "$here/gateway_bench.mjs" "$@"
