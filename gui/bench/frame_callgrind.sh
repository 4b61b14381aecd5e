#!/usr/bin/env bash
# Instructions per frame of a program at rest: idle_cpu.sh's set-up (the fixture hub's demo, Xvfb,
# one saved page), the program under callgrind with instrumentation off until it has settled, then on
# for SECONDS (default 10) while the frame meter counts the frames. Independent of the machine's
# load, unlike the CPU share.
#
# Usage: gui/bench/frame_callgrind.sh PROGRAM HUB PAGE_JSON [OUT]
#   OUT  where callgrind's file goes (default: a temporary folder, removed)
# SETTLE (default 5) is how many seconds of frame meter reports to wait for before collecting;
# DEMO_SCALE (default 1) is the hub's --demo-scale.
set -euo pipefail
program=$1 hub=$2 page=$3 out=${4:-}
settle=${SETTLE:-5} seconds=${SECONDS_ON:-10}
work=$(mktemp -d /tmp/corvex-cg-XXXXXX)
pids=()
# The program under valgrind may outlive a TERM: after five seconds it is killed outright.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 1 50); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/state/corvex" "$work/run" "$work/config" "$work/home"
chmod 700 "$work/run"
"$hub" --demo-scale "${DEMO_SCALE:-1}" --port 0 --port-file "$work/hub.json" --max-seconds 600 >"$work/hub.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$work/hub.json" ] && break; sleep 0.025; done
url=$(sed -n 's/.*"url": *"\([^"]*\)".*/\1/p' "$work/hub.json")
display=""
for n in $(seq 200 249); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  xp=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.02; done
  if kill -0 $xp 2>/dev/null; then display=":$n"; pids+=($xp); break; fi
done
[ -n "$display" ] || { echo "frame_callgrind: no display for Xvfb" >&2; exit 1; }
printf '{"workspace": "w-demo", "pages": {"w-demo": %s}, "folds": {}}' "$page" >"$work/state/corvex/corvex-idle.json"
touch "$work/state/corvex/corvex-idle.onboarded"
env -u CX_WORKSPACE -u CX_SPACE -u CX_TIMING HOME="$work/home" DISPLAY=$display SDL_VIDEODRIVER=x11 \
  XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
  CX_APP_ID=corvex-idle CORVEX_URL=$url CORVEX_LOG=error CX_FRAME_METER=1 \
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg.out" "$program" >/dev/null 2>"$work/app.log" &
app=$!
pids+=($app)
# Settled: the frame meter has reported SETTLE seconds (its first reports come once the slow
# start under valgrind is over).
for _ in $(seq 1 600); do
  [ "$(grep -c '^FRAMES window' "$work/app.log" || true)" -ge "$settle" ] && break
  sleep 1
done
callgrind_control -i on "$app" >/dev/null
# Code instrumented anew runs slowly at first: counted from zero once that is past.
sleep 8
callgrind_control -z "$app" >/dev/null
before=$(wc -l <"$work/app.log")
sleep "$seconds"
after=$(wc -l <"$work/app.log")
callgrind_control -d "$app" >/dev/null
# The dump is written once the program's next slice runs under valgrind.
for _ in $(seq 1 120); do compgen -G "$work/cg.out.*" >/dev/null && break; sleep 1; done
sleep 2
frames=$(sed -n "$((before + 1)),${after}p" "$work/app.log" | awk '/^FRAMES window/ {split($4, a, "/"); s+=a[1]} END {print s+0}')
ir=$(awk '/^summary:/ {print $2; exit}' "$work"/cg.out.* 2>/dev/null || true)
ir=${ir:-0}
printf '%-58s frames %-5s instructions %-14s per frame %s\n' "$page" "$frames" "$ir" "$( [ "$frames" -gt 0 ] && echo $((ir / frames)) || echo -)"
[ -z "${DEBUG:-}" ] || tail -20 "$work/app.log" >&2
if [ -n "$out" ]; then cp "$work"/cg.out* "$out"/ 2>/dev/null || true; fi
