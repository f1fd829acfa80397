#!/usr/bin/env bash
# Times the headless generator on a large data set: 1000 records of N = 51 200 samples
# (fs = 51 200 Hz, 1 s) with every fault on, written to a file of each format in turn (CSV,
# HDF5, MATLAB 7.3, MATLAB 7; VIBSIM_FORMATS="csv h5" chooses); prints the wall time and the peak memory
# (maximum resident set) of each of five runs and their medians.
# Further arguments go to the generator (for example --jobs 1); VIBSIM_GEN names another
# build of it, to compare two versions side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
gen=${VIBSIM_GEN:-build-release/cli/vibsim-gen}
if [ -z "${VIBSIM_GEN:-}" ]; then
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIBSIM_TESTS=OFF -DVIBSIM_BENCH=OFF >/dev/null
  cmake --build build-release -j "$(nproc)" --target vibsim-gen >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
faults=noise,imbalance,misalignment-parallel,misalignment-angular,bpfo,bpfi,bsf,ftf,gearbox,gearbox-dist,gearbox-local
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
for fmt in ${VIBSIM_FORMATS:-csv h5 mat mat7}; do
  # MATLAB 7 shares the extension of 7.3 and is named by --format.
  ext=$fmt named=()
  if [ "$fmt" = mat7 ]; then ext=mat named=(--format mat7); fi
  times=() rss=()
  for run in 1 2 3 4 5; do
    /usr/bin/time -f "%e %M" -o "$out/time" "$gen" \
      --fs 51200 --t-max 1 --records 1000 --faults "$faults" --seed "$run" \
      -o "$out/set.$ext" --metadata "$out/set.json" "${named[@]}" "$@"
    read -r s kb < "$out/time"
    echo "$fmt run $run: $s s, peak $((kb / 1024)) MiB, file $(( $(stat -c %s "$out/set.$ext") / 1048576 )) MiB"
    times+=("$s") rss+=("$kb")
    rm -f "$out/set.$ext"
  done
  echo "$fmt median: $(median "${times[@]}") s, peak $(( $(median "${rss[@]}") / 1024 )) MiB"
done
