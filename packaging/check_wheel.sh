#!/usr/bin/env bash
# Checks the wheel as a data scientist takes it: it holds the extension, the Python files and
# the type stubs, its metadata names the project's version, NumPy and the extra dask (a copy
# without the extension must fail that check); installed into a fresh virtual environment
# that sees Debian's NumPy, the module's tests pass against it.
#   packaging/check_wheel.sh dist/vibsim-VERSION-*.whl
set -euo pipefail
wheel=$(realpath "$1")
top=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(VibSim VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")

check_contents() {
  /usr/bin/python3 - "$1" "$version" <<'PY'
import sys, zipfile
wheel, version = sys.argv[1], sys.argv[2]
names = zipfile.ZipFile(wheel).namelist()
want = ["vibsim/__init__.py", "vibsim/dask.py", "vibsim/__init__.pyi", "vibsim/py.typed"]
missing = [n for n in want if n not in names]
if not any(n.startswith("vibsim/_engine") and n.endswith(".so") for n in names):
    missing.append("vibsim/_engine*.so (the extension)")
meta = next(n for n in names if n.endswith(".dist-info/METADATA"))
text = zipfile.ZipFile(wheel).read(meta).decode()
for line in (f"Version: {version}", "Requires-Dist: numpy", "Provides-Extra: dask"):
    if line not in text.splitlines():
        missing.append(f"METADATA: {line}")
if missing:
    sys.exit("check_wheel: %s lacks %s" % (wheel, ", ".join(missing)))
PY
}

check_contents "$wheel"
cp "$wheel" "$work/"
copy=$work/$(basename "$wheel")
/usr/bin/python3 - "$copy" <<'PY'
import sys, zipfile
path = sys.argv[1]
entries = [(i, zipfile.ZipFile(path).read(i)) for i in zipfile.ZipFile(path).infolist()]
with zipfile.ZipFile(path, "w") as z:
    for info, data in entries:
        if not info.filename.startswith("vibsim/_engine"):
            z.writestr(info, data)
PY
if check_contents "$copy" 2> "$work/caught"; then
  echo "check_wheel: a wheel without the extension passed the check" >&2
  exit 1
fi
echo "check_wheel: a copy without the extension is caught: $(cat "$work/caught")"

# The extension needs nothing of the build machine but the C and C++ runtimes (FFTW is
# inside it), and the wheel carries FFTW's licence beside the project's.
/usr/bin/python3 - "$wheel" "$work/unpacked" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
z.extractall(sys.argv[2])
if not any(n.endswith(".dist-info/FFTW-COPYRIGHT") or n.endswith("/FFTW-COPYRIGHT")
           for n in z.namelist()):
    sys.exit("check_wheel: the wheel lacks FFTW's licence (FFTW-COPYRIGHT)")
PY
needs=$(readelf -d "$work"/unpacked/vibsim/_engine*.so | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needs; do
  case "$lib" in
    libc.so.*|libm.so.*|libstdc++.so.*|libgcc_s.so.*|ld-linux*) ;;
    *) echo "check_wheel: the extension needs $lib, which a fresh machine lacks" >&2; exit 1 ;;
  esac
done
echo "check_wheel: the extension needs only $needs"

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-deps --no-index "$wheel"
(cd "$work" && "$work/venv/bin/python" -c \
  "import vibsim, sys; assert vibsim.__file__.startswith(sys.prefix), vibsim.__file__; print('check_wheel: vibsim', vibsim.__version__, 'from', vibsim.__file__)")
(cd "$work" && env -u PYTHONPATH VIBSIM_GEN="$top/build/cli/vibsim-gen" VIBSIM_BUILD="$top/build" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$top/tests/python/test_module.py")
echo "check_wheel: $(basename "$wheel") installs into a fresh environment and passes the module's tests"
