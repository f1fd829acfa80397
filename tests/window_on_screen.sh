#!/usr/bin/env bash
# The window opened on real screens: an X server (Xvfb) of each size with a window manager
# (openbox), the window test that needs them run on each. Usage: window_on_screen.sh [RUNNER]
# APP_TEST (the runner, wine, for a Windows build: its windows go to the same X server)
set -euo pipefail
app_test=("$@")
platform=xcb
[ "$#" -gt 1 ] && platform=windows
export VIBSIM_SCREEN_TEST=1
# Wine's desktop belongs to the display of the session's first program: each screen gets a
# session of its own (the test runs alone), and the run's lasting server is started again.
fresh_wine() {
  if [ "$platform" = windows ]; then wineserver -k 2>/dev/null || true; fi
}
wine_again() {
  if [ "$platform" = windows ]; then
    wineserver -k 2>/dev/null || true
    wineserver -p > /dev/null 2>&1 < /dev/null  # (not holding the test's output open)
    # The run's program that starts Wine's own processes, again (see scripts/windows).
    if [ -n "${VIBSIM_WINE_KEEPER:-}" ]; then
      wine "$VIBSIM_WINE_KEEPER" > /dev/null 2>&1 < /dev/null &
    fi
  fi
}
for size in 1024x700 1366x768; do
  # A display number that no server uses.
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  openbox_pid=""
  cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
  }
  trap cleanup EXIT
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  fresh_wine
  DISPLAY=":$n" openbox --sm-disable >/dev/null 2>&1 &
  openbox_pid=$!
  sleep 1  # the window manager takes the screen
  # (The platform by Qt's own option: Wine hands a program no QT_ variable.)
  out=$(DISPLAY=":$n" "${app_test[@]}" -platform "$platform" \
    --gtest_filter=WindowTest.TheWindowOpensWithinTheScreen 2>&1) || {
    echo "$out"
    echo "window_on_screen: the window does not fit a $size screen" >&2
    exit 1
  }
  if ! grep -q "\[  PASSED  \] 1 test" <<<"$out" || grep -q "SKIPPED" <<<"$out"; then
    echo "$out"
    echo "window_on_screen: the test did not run on the $size screen" >&2
    exit 1
  fi
  echo "window fits a $size screen"
  cleanup
  trap - EXIT
done
wine_again
