#!/usr/bin/env bash
# Idle cost of the desktop window: starts the program under Xvfb on an application folder, waits for
# start-up to settle, then reports the CPU it uses over a window of seconds (user + system, from
# /proc/PID/stat) as a percentage of one core. Optionally saves a screenshot of the screen.
#
#   bench/idle_window_cpu.sh APPDIR [--binary build/bin/skillwright] [--settle 20] [--seconds 60]
#       [--screen 1280x800] [--shot FILE.png] [--shooter PROGRAM]
#
# APPDIR is used as it is (copy it first if the run must not change it); build/tools/skw-makefolder
# writes one with 50 characters. --shooter names a program that saves the screen to the PNG path it
# is given (any small QScreen::grabWindow(0) program does).
set -euo pipefail
appdir=$1
shift
binary=build/bin/skillwright settle=20 seconds=60 screen=1280x800 shot= shooter=
while [ $# -gt 0 ]; do
  case $1 in
    --binary) binary=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    --shooter) shooter=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export binary appdir settle seconds shot shooter
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  "$binary" --appdir "$appdir" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  t0=$(ticks)
  sleep "$seconds"
  t1=$(ticks)
  hz=$(getconf CLK_TCK)
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
    "BEGIN { printf \"idle CPU over %d s: %.3f s = %.2f %% of a core\n\", s, d / hz, 100 * d / hz / s }"
  if [ -n "$shot" ] && [ -n "$shooter" ]; then "$shooter" "$shot"; fi
  kill -TERM $pid
  wait $pid || true
'
rm -rf "$runtime"
