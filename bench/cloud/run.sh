#!/usr/bin/env bash
# crema-cloud benchmarks: single-row GET through the gateway (wrk) against pgbench replaying the gateway's own
# transaction on the same database, and the cost of a different token on every request (gateway_bench.mjs); the
# memory a large public file costs while it is sent (public_file.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
node "$here/gateway_bench.mjs" "$@"
"$here/public_file.sh"
