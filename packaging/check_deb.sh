#!/usr/bin/env bash
# Checks the Debian package as a lab's computer takes it: dpkg installs it into a scratch
# root whose package database is this machine's (so its dependencies are checked against
# the packages really installed here), vibsim-gen runs from there and makes a small set,
# the manual page renders, the window starts; every library the programs link belongs to a
# package the control data depends on (a copy of the package with one dependency taken out
# must fail that check); and removing the package leaves no file behind.
#   packaging/check_deb.sh dist/vibsim_VERSION_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every shared library the package's programs link themselves (ELF NEEDED, where the loader
# finds it) must come from a package named in its Depends.
check_depends() {
  local package=$1 tree=$work/tree-$RANDOM
  dpkg-deb -x "$package" "$tree"
  local depends
  depends=$(dpkg-deb -f "$package" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/ //g' | sort -u)
  local missing=0
  while IFS= read -r program; do
    while IFS= read -r path; do
      local owner
      owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
        owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1) || true
      if [ -z "$owner" ]; then
        echo "check_deb: $program: $path belongs to no package" >&2
        missing=1
      elif ! grep -qx "$owner" <<<"$depends"; then
        echo "check_deb: $program needs $path of $owner, which Depends does not name" >&2
        missing=1
      fi
    done < <(for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
               ldd "$program" | awk -v s="$soname" '$1 == s {print $3}'
             done)
  done < <(find "$tree" -type f -perm -u+x -exec sh -c 'file -b "$1" | grep -q ELF' _ {} \; -print)
  rm -rf "$tree"
  return $missing
}

echo "check_deb: Depends: $(dpkg-deb -f "$deb" Depends)"
check_depends "$deb"
# The check itself must catch a dependency left out: a copy without the first one.
copy=$work/copy
dpkg-deb -R "$deb" "$copy"
first=$(python3 - "$copy/DEBIAN/control" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
line = re.search(r"^Depends: (.*)$", text, re.M)
depends = [d.strip() for d in line.group(1).split(",")]
open(path, "w", encoding="utf-8").write(text.replace(line.group(0), "Depends: " + ", ".join(depends[1:])))
print(depends[0].split()[0])
PY
)
dpkg-deb -b "$copy" "$work/without.deb" > /dev/null
if check_depends "$work/without.deb" 2> "$work/caught"; then
  echo "check_deb: a package without the dependency $first passed the check" >&2
  exit 1
fi
echo "check_deb: a copy without '$first' is caught: $(head -n 1 "$work/caught")"

# Installed by dpkg into a scratch root with this machine's package database.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/usr/bin"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
cp /var/lib/dpkg/info/*.list "$root/var/lib/dpkg/info/"  # their files: a clash is seen
dpkg --root="$root" --force-script-chrootless --log=/dev/null -i "$deb" > /dev/null
"$root/usr/bin/vibsim-gen" --version
"$root/usr/bin/vibsim-gen" --records 3 --t-max 0.01 --seed 1 --faults bpfo,noise \
  -o "$work/set.csv" --metadata "$work/set.json"
test "$(wc -l < "$work/set.csv")" -eq 4
# Each page in Czech (cs/man1) and in ASCII (man1). man-db keeps one formatted copy of a man1
# page, made in whichever locale asked first: the ASCII page reads the same, byte for byte, in
# the POSIX locale and in a UTF-8 one; the Czech page keeps its letters in a UTF-8 locale.
for page in vibsim-gen.1.gz:--machine vibsim.1.gz:"vibsim-gen(1)"; do
  name=${page%%:*} expect=${page#*:}
  for dir in man1 cs/man1; do
    for locale in "" C.UTF-8; do
      env -i PATH=/usr/bin:/bin LANG=$locale MANWIDTH=80 \
        man --warnings -l "$root/usr/share/man/$dir/$name" > "$work/page-${dir%%/*}-$locale" \
        2> "$work/man.err"
      grep -q -- "$expect" "$work/page-${dir%%/*}-$locale" ||
        { echo "check_deb: $dir/$name lacks $expect" >&2; exit 1; }
      test ! -s "$work/man.err" || { cat "$work/man.err" >&2; exit 1; }
    done
  done
  cmp -s "$work/page-man1-" "$work/page-man1-C.UTF-8" ||
    { echo "check_deb: man1/$name reads differently in the POSIX and a UTF-8 locale" >&2; exit 1; }
  LC_ALL=C grep -q '[^ -~]' <(zcat "$root/usr/share/man/man1/$name") &&
    { echo "check_deb: man1/$name is not ASCII" >&2; exit 1; }
  grep -q "Příručka" "$work/page-cs-C.UTF-8" ||
    { echo "check_deb: cs/man1/$name lost its letters" >&2; exit 1; }
done
for f in usr/bin/vibsim usr/share/applications/vibsim.desktop \
         usr/share/icons/hicolor/256x256/apps/vibsim.png usr/share/doc/vibsim/README.md \
         usr/share/doc/vibsim/copyright usr/share/doc/vibsim/changelog.gz \
         usr/share/man/man1/vibsim.1.gz usr/share/man/cs/man1/vibsim.1.gz \
         usr/share/man/man1/vibsim-gen.1.gz usr/share/man/cs/man1/vibsim-gen.1.gz; do
  test -f "$root/$f" || { echo "check_deb: $f missing" >&2; exit 1; }
done
# The window starts (and is stopped after a few seconds) on the offscreen platform.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/vibsim" > "$work/window.log" 2>&1 || status=$?
test "$status" -eq 124 || { echo "check_deb: the window ended with $status" >&2; cat "$work/window.log" >&2; exit 1; }

# Debian's own check of a package: no error.
if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" > "$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt" >&2; echo "check_deb: lintian finds errors" >&2; exit 1; }
fi

# Removed, nothing of it stays.
dpkg --root="$root" --force-script-chrootless --log=/dev/null -r vibsim > /dev/null
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
test -z "$left" || { echo "check_deb: left after removal: $left" >&2; exit 1; }
echo "check_deb: $(basename "$deb") installs, runs and is removed cleanly"
