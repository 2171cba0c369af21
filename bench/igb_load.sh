#!/usr/bin/env bash
# Load on the in-game browser server: starts the headless program on a made-up application folder with
# the server on a free loopback port (the one-second tick running as always), drives "/", "/queue",
# "/ttt" and "/notes/" with wrk for a bounded time, then does the same against a static page served by
# cpp-httplib alone (the floor). Prints requests per second and the 99th-percentile latency of both.
#
#   bench/igb_load.sh [--build build] [--seconds 10] [--connections 16] [--threads 2]
#       [--characters 20] [--skills 120] [--queue 50]
#
# Goal on this machine class: at least 500 requests/s with p99 under 20 ms, and at least a fifth of
# the floor's rate.
set -euo pipefail
build=build seconds=10 connections=16 threads=2 characters=20 skills=120 queue=50
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --connections) connections=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --characters) characters=$2; shift 2 ;;
    --skills) skills=$2; shift 2 ;;
    --queue) queue=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v wrk >/dev/null || { echo "igb_load: wrk is not installed (Debian package wrk)" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() {
  for _ in $(seq 1 200); do
    bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "igb_load: nothing listens on port $1" >&2
  exit 1
}

"$build/tools/skw-makefolder" "$work/app" "$characters" "$skills" "$queue" >/dev/null
port=$(free_port)
# The server switched on in the folder's settings, inside its one [application] section.
awk -v port="$port" '{ print } /^\[application\]/ { printf "HTTPserverEnabled=1\r\nHTTPserverPort=%s\r\n", port; done = 1 }
  END { if (!done) printf "[application]\r\nHTTPserverEnabled=1\r\nHTTPserverPort=%s\r\n", port }' \
  "$work/app/settings.dat" >"$work/settings.new"
mv "$work/settings.new" "$work/app/settings.dat"
"$build/bin/skillwright" --appdir "$work/app" --headless >"$work/program.log" 2>&1 &
pids+=($!)
wait_for "$port"

cat > "$work/paths.lua" <<'LUA'
local paths = {"/", "/queue", "/ttt", "/notes/"}
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
LUA

run() { # key label port [script]
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency ${4:+-s "$4"} "http://127.0.0.1:$3/")
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx or 3xx responses:/ {print $5} /Socket errors:/ {print $0}' <<<"$out" | paste -sd' ' -)
  printf '%-28s %10s req/s   p99 %8s   %s\n' "$2" "$rps" "$p99" "${errors:-no errors}"
  echo "$rps" >"$work/$1.rps"
}

echo "in-game browser server: $characters characters, $skills skills, $queue queue steps; wrk -t$threads -c$connections -d${seconds}s"
run mixed "skillwright /,/queue,/ttt,/notes/" "$port" "$work/paths.lua"
n=0
for path in / /queue /ttt /notes/; do
  n=$((n + 1))
  cat > "$work/one.lua" <<LUA
request = function() return wrk.format("GET", "$path") end
LUA
  run "path$n" "skillwright $path" "$port" "$work/one.lua"
done
floor_port=$(free_port)
"$build/bench/igb_floor" "$floor_port" &
pids+=($!)
wait_for "$floor_port"
run floor "cpp-httplib static (floor)" "$floor_port"
mixed=$(cat "$work/mixed.rps")
floor=$(cat "$work/floor.rps")
awk -v m="$mixed" -v f="$floor" 'BEGIN { printf "mixed / floor: %.2f (goal: at least 0.20)\n", m / f }'
