#!/usr/bin/env bash
# The cycle and the fast kurtogram of the engine beside the same in NumPy and SciPy
# (bench/numpy_peer.py, bench/kurtogram_peer.py), in one run on this machine: the median of
# each, and how many times faster the engine is.
# Needs a Release build of the benchmarks in build-bench (see README) and python3-numpy;
# the benchmark reports milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${VIBSIM_BENCH_BIN:-build-bench/bench/vibsim_bench}
python=${PYTHON:-/usr/bin/python3}
ours=$(mktemp)
peer=$(mktemp)
trap 'rm -f "$ours" "$peer"' EXIT
"$bench" --benchmark_filter='(Cycle/(harmonic|real)|Kurtogram)/(51200|1000000)$' \
  --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1, $3 }' > "$ours"
# OpenBLAS's core type, if set for this machine, does not touch the FFT or np.sin.
{ "$python" bench/numpy_peer.py; "$python" bench/kurtogram_peer.py; } > "$peer"
printf '%-28s %12s %12s %8s\n' case "engine [ms]" "NumPy [ms]" times
join <(sort "$ours") <(sort "$peer") |
  awk '{ printf "%-28s %12.3f %12.2f %8.1f\n", $1, $2, $3, $3 / $2 }'
