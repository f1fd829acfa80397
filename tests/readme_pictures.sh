#!/usr/bin/env bash
# Runs every scene of the README's pictures into a scratch folder and checks each picture's
# size against the one the README states beside it. Usage: readme_pictures.sh [RUNNER]
# VIBSIM_PICTURES (the runner, wine, for a Windows build)
set -euo pipefail
pictures=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"${pictures[@]}" "$out" >"$out/made.txt" 2>"$out/errors.txt" || { cat "$out/errors.txt"; exit 1; }
status=0
# The README's pictures are the Linux build's: a Windows build (run through wine) makes every
# scene too, but at its own fonts and within its screen, so only a PNG of each is asked of it.
sizes=yes
[ "${#pictures[@]}" -gt 1 ] && sizes=no
while read -r name size; do
  if [ "$sizes" = no ]; then
    file "$out/$name.png" | grep -q "PNG image data" || {
      echo "readme_pictures: no $name.png" >&2
      status=1
    }
    continue
  fi
  made=$(grep "/$name.png " "$out/made.txt" | awk '{print $2}')
  if [ "$made" != "$size" ]; then
    echo "readme_pictures: $name.png is ${made:-missing}, the README says $size" >&2
    status=1
  fi
  file "$out/$name.png" | grep -q "PNG image data, ${size/x/ x }" || {
    echo "readme_pictures: $name.png is no ${size} PNG" >&2
    status=1
  }
done <<'SIZES'
screenshot 1366x768
envelope 1366x768
kurtogram 1024x700
spectrogram 1366x768
order-spectrum 1366x768
exercise 1366x768
envelope-models 1632x592
runup 1366x768
phase 1632x572
machine 900x340
indicators 1366x768
SIZES
exit $status
