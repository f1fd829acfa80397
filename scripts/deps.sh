# Sourced by scripts/run and scripts/test: installs the Debian packages VibSim needs
# (only those that are missing, so a second run does nothing).
VIBSIM_PACKAGES=(
  build-essential cmake pkg-config git clang-format dpkg-dev file
  qtbase5-dev libqcustomplot-dev qttranslations5-l10n fonts-dejavu-core
  libfftw3-dev libpcg-cpp-dev libdragonbox-dev
  libhdf5-dev libmatio-dev libsndfile1-dev
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  python3 python3-numpy python3-pytest python3-h5py python3-scipy python3-pandas
  python3-dev pybind11-dev python3-dask python3-distributed python3-zarr
  python3-xarray python3-h5netcdf python3-netcdf4 python3-torch
  python3-setuptools python3-wheel python3-build python3-venv python3-pip
)

vibsim_install_deps() {
  local missing=()
  for p in "${VIBSIM_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "== all packages present =="
    return 0
  fi
  echo "== installing: ${missing[*]} =="
  if [ "$(id -u)" -ne 0 ]; then
    echo "scripts: these packages are missing and installing them needs root: ${missing[*]}" >&2
    return 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
