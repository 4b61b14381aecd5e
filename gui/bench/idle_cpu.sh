#!/usr/bin/env bash
# What a program costs while nobody touches it: starts the fixture hub's demo, Xvfb at 1440 x 900
# and the program on one saved page with a private state and config folder, lets it settle, then
# samples its CPU with `top -b -d 5 -n 6` (the mean of the five samples after the first, which
# covers the start) and reads the frame meter (CX_FRAME_METER=1) over the same 25 s.
#
# Usage: gui/bench/idle_cpu.sh PROGRAM HUB [PAGE_JSON [still]]
#   PAGE_JSON  the demo workspace's saved page, e.g. '{"kind": "issues", "view": "active"}'
#              (default: every page the idle figures cover, moving and still)
#   still      the desktop asks for no motion (GSettings' enable-animations is false)
# SETTLE (seconds, default 12) is the wait before sampling; DEMO_SCALE (default 1) is the hub's
# --demo-scale, the demo with that many times its spaces, agents, issues, …
set -euo pipefail
program=$1 hub=$2
settle=${SETTLE:-12}

measure() {
  local page=$1 still=${2:-}
  local work
  work=$(mktemp -d /tmp/corvex-idle-XXXXXX)
  local pids=()
  # shellcheck disable=SC2317
  cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
  trap cleanup RETURN
  mkdir -p "$work/state/corvex" "$work/run" "$work/config/glib-2.0/settings" "$work/home"
  chmod 700 "$work/run"
  "$hub" --demo-scale "${DEMO_SCALE:-1}" --port 0 --port-file "$work/hub.json" --max-seconds 300 >"$work/hub.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/hub.json" ] && break; sleep 0.025; done
  local url display=""
  url=$(sed -n 's/.*"url": *"\([^"]*\)".*/\1/p' "$work/hub.json")
  for n in $(seq 150 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
    local xp=$!
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.02; done
    if kill -0 $xp 2>/dev/null; then display=":$n"; pids+=($xp); break; fi
  done
  [ -n "$display" ] || { echo "idle_cpu: no display for Xvfb" >&2; return 1; }
  printf '{"workspace": "w-demo", "pages": {"w-demo": %s}, "folds": {}}' "$page" >"$work/state/corvex/corvex-idle.json"
  touch "$work/state/corvex/corvex-idle.onboarded"
  [ -z "$still" ] || printf '[org/gnome/desktop/interface]\nenable-animations=false\n' >"$work/config/glib-2.0/settings/keyfile"
  env -u CX_WORKSPACE -u CX_SPACE -u CX_TIMING HOME="$work/home" DISPLAY=$display SDL_VIDEODRIVER=x11 \
    XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=keyfile \
    CX_APP_ID=corvex-idle CORVEX_URL=$url CORVEX_LOG=error CX_FRAME_METER=1 "$program" >/dev/null 2>"$work/app.log" &
  local app=$!
  pids+=($app)
  sleep "$settle"
  local before after
  before=$(wc -l <"$work/app.log")
  top -b -d 5 -n 6 -p "$app" >"$work/top.txt"
  after=$(wc -l <"$work/app.log")
  local cpu frames causes
  cpu=$(awk -v pid=$app '$1==pid {n++; if (n>1) {s+=$9; c++; if ($9>m) m=$9}} END {printf "%.1f (max %.1f)", s/c, m}' "$work/top.txt")
  local meter
  meter=$(sed -n "$((before + 1)),${after}p" "$work/app.log" | grep '^FRAMES window' || true)
  frames=$(awk '{split($4, a, "/"); s+=a[1]; n++} END {if (n) printf "%.1f", s/n; else print "0"}' <<<"$meter")
  # Each cause with the seconds it asked for frames in.
  causes=$(sed 's/^FRAMES window [0-9]*: [0-9]*\/s *//' <<<"$meter" | tr '|' '\n' | sed 's/^ *//; s/ *$//; s/ [0-9]*$//' | grep -v '^$' |
           sort | uniq -c | sort -rn | awk '{c=$1; $1=""; printf "%s%s (%d s)", sep, substr($0, 2), c; sep="; "}' || true)
  printf '%-58s %-6s cpu %% %-18s frames/s %-5s %s\n' "$page" "${still:-moving}" "$cpu" "$frames" "$causes"
}

if [ $# -ge 3 ]; then
  measure "$3" "${4:-}"
else
  for page in '{"kind": "home"}' '{"kind": "space", "space": "s-web", "tab": null}' '{"kind": "issues", "view": "active"}' \
              '{"kind": "appsettings", "section": "appearance"}'; do
    measure "$page"
    measure "$page" still
  done
fi
