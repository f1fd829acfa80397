#!/usr/bin/env bash
# Times the Python module (bench/python_analysis.py, bench/python_generate.py) on a Release
# build of it, with the system's interpreter (Debian's NumPy and Dask). VIBSIM_PYTHONPATH
# names another build's build/python folder, to compare two versions side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
path=${VIBSIM_PYTHONPATH:-build-release/python}
if [ -z "${VIBSIM_PYTHONPATH:-}" ]; then
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIBSIM_TESTS=OFF -DVIBSIM_BENCH=OFF >/dev/null
  cmake --build build-release -j "$(nproc)" --target vibsim_python >/dev/null
fi
PYTHONPATH="$path" /usr/bin/python3 bench/python_analysis.py
PYTHONPATH="$path" /usr/bin/python3 bench/python_generate.py
