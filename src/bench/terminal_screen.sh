#!/bin/sh
# The terminal measured from outside, as a user meets it, beside xterm and alacritty under one
# Xvfb: keys go in through XTest and the clock stops when the window's pixels change on the X
# server (src/bench/screen_probe.c).
#   echo:  a character and its erasure typed into each terminal in turn, 40 rounds
#          (CX_SCREEN_ROUNDS); the median, quartiles, least and most milliseconds from the key
#          press to the echo on screen
#   flood: `seq 1 200000` and `cat` of 20 MB of mixed text, each terminal in turn, three rounds;
#          the milliseconds from the Return to the last change of the bottom rows (the final
#          screen), the median of the rounds
# Every terminal has the same cells (174 x 53; the program's window is 1440 x 900), the same shell
# (bash) and an empty home. Missing peers are left out. CX_SCREEN_RENDERERS="gl cpu" runs the
# program once per renderer (CX_RENDERER), side by side, for comparing them in one run.
# The echo is also taken on the whole program (`corvex_desktop` on a free terminal of the demo,
# its sidebar and page around the terminal, "desktop"; CX_SCREEN_DESKTOP=0 leaves it out).
# CX_SCREEN_BASELINE=DIR runs a second build of the program beside ("baseline", e.g. a copy of the
# build dir before a change, with its src/libcorvex.so, and its own fixture hub when the copy has
# tests/hub/corvex_fixture_hub), for before and after in one run.
#   src/bench/terminal_screen.sh [build-dir] [echo|flood|all]
set -eu
build=${1:-build}
what=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
dir=/tmp/cxscreen$$
mkdir -p "$dir/home"
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$dir"' EXIT

cc -O2 -o "$dir/probe" "$here/screen_probe.c" -lX11 -l:libXtst.so.6

renderers=${CX_SCREEN_RENDERERS:-}
# The programs to run, as build:renderer:name.
programs=""
for b in "$build" ${CX_SCREEN_BASELINE:-}; do
  [ "$b" = "$build" ] && n=program || n=baseline
  for r in ${renderers:-default}; do
    [ "$r" = default ] && programs="$programs $b:$r:$n" || programs="$programs $b:$r:$n-$r"
  done
done
desktop=${CX_SCREEN_DESKTOP:-1}
Xvfb -displayfd 3 -screen 0 $((4400 + 1460 * ($(echo $programs | wc -w) - 1 + desktop)))x1400x24 3>"$dir/display" >/dev/null 2>&1 & pids="$pids $!"
while [ ! -s "$dir/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$dir/display")" HOME="$dir/home" SHELL=/bin/bash

hub_of() {  # a build's fixture hub, started: its URL
  mkdir -p "$dir/hub-$2"
  "$1/tests/hub/corvex_fixture_hub" --demo --port 0 --port-file "$dir/hub-$2/hub.json" --max-seconds 1200 >/dev/null 2>&1 &
  echo $! >"$dir/hub-$2/pid"
  while [ ! -s "$dir/hub-$2/hub.json" ]; do sleep 0.05; done
  sed 's/.*"url":"\([^"]*\)".*/\1/' "$dir/hub-$2/hub.json"
}
CORVEX_URL=$(hub_of "$build" program); pids="$pids $(cat "$dir/hub-program/pid")"
export CORVEX_URL
# The baseline talks to its own build's hub, when it has one.
baseline_url=$CORVEX_URL
if [ -x "${CX_SCREEN_BASELINE:-/nonexistent}/tests/hub/corvex_fixture_hub" ]; then
  baseline_url=$(hub_of "$CX_SCREEN_BASELINE" baseline); pids="$pids $(cat "$dir/hub-baseline/pid")"
fi

window_of() {  # name pattern or pid: the first window that has it, waiting for it to map
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}

wins=""; names=""
x=0
for p in $programs; do
  b=${p%%:*}; r=${p#*:}; name=${r#*:}; r=${r%%:*}
  url=$CORVEX_URL
  case $name in baseline*) url=$baseline_url ;; esac
  # A copied build dir finds its own library first.
  if [ "$r" = default ]; then
    CORVEX_URL=$url LD_LIBRARY_PATH="$b/src" "$b/src/corvex_terminal_bench" shell >"$dir/$name.log" 2>&1 & prog=$!
  else
    CORVEX_URL=$url LD_LIBRARY_PATH="$b/src" CX_RENDERER=$r "$b/src/corvex_terminal_bench" shell >"$dir/$name.log" 2>&1 & prog=$!
  fi
  pids="$pids $prog"
  w=$(window_of --pid "$prog"); xdotool windowmove "$w" "$x" 0
  wins="$wins $w"; names="$names $name"
  [ "$x" = 0 ] && x=4400 || x=$((x + 1460))
done
if command -v xterm >/dev/null; then
  xterm -geometry 174x53+1460+0 -title cxscreen-xterm -e bash --norc --noprofile & pids="$pids $!"
  w=$(window_of --name cxscreen-xterm); wins="$wins $w"; names="$names xterm"
fi
if command -v alacritty >/dev/null; then
  alacritty --title cxscreen-alacritty -o window.dimensions.columns=174 -o window.dimensions.lines=53 \
    -o window.position.x=2540 -o window.position.y=0 -e bash --norc --noprofile >/dev/null 2>&1 & pids="$pids $!"
  w=$(window_of --name cxscreen-alacritty); wins="$wins $w"; names="$names alacritty"
fi
echo_wins=""
if [ "$desktop" = 1 ] && [ -x "$build/src/corvex_desktop" ]; then
  # The demo's saved page is its free terminal; the desktop's animations are off (a spinner's
  # frames would land on the keys' at random), as the desktop setting turns them off.
  mkdir -p "$dir/state/corvex" "$dir/run" "$dir/bin"
  chmod 700 "$dir/run"
  printf '{"workspace": "w-demo", "pages": {"w-demo": {"kind": "terminal", "id": "ft-scratch"}}, "folds": {}}' >"$dir/state/corvex/corvex-screen.json"
  touch "$dir/state/corvex/corvex-screen.onboarded"
  printf '#!/bin/sh\necho false\n' >"$dir/bin/gsettings"
  chmod +x "$dir/bin/gsettings"
  PATH="$dir/bin:$PATH" SDL_VIDEODRIVER=x11 XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/run" CX_APP_ID=corvex-screen \
    LD_LIBRARY_PATH="$build/src" "$build/src/corvex_desktop" >"$dir/desktop.log" 2>&1 & prog=$!
  pids="$pids $prog"
  w=$(window_of --pid "$prog"); xdotool windowmove "$w" "$x" 0
  echo_wins="$w"; names="$names desktop"
fi
sleep 4  # the shells start and draw their prompts

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
label() {  # replaces window ids by the terminals' names
  set -- $names
  s="sed"
  for w in $wins $echo_wins; do s="$s -e s/window\\ $(printf '0x%x' "$w")/$1/"; shift; done
  eval "$s"
}

if [ "$what" != flood ]; then
  # shellcheck disable=SC2086
  "$dir/probe" echo "${CX_SCREEN_ROUNDS:-40}" $wins $echo_wins | label
fi

if [ "$what" != echo ]; then
  # Mixed text: the project's sources (code, comments, long and short lines), 20 MB of them.
  while [ "$(stat -c %s "$dir/mixed.txt" 2>/dev/null || echo 0)" -lt 20971520 ]; do
    find "$here/../.." -path "$here/../../build*" -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.md' \) -print \
      | head -2000 | xargs cat >>"$dir/mixed.txt"
  done
  truncate -s 20M "$dir/mixed.txt"
  for cmd in "seq 1 200000" "cat $dir/mixed.txt"; do
    for round in 1 2 3; do
      for w in $wins; do
        "$dir/probe" flood "$w" "clear" >/dev/null
        "$dir/probe" flood "$w" "$cmd" | label
      done
    done >"$dir/flood.txt"
    echo "flood: $cmd"
    for n in $names; do
      [ "$n" = desktop ] && continue
      printf '  %s flood_ms median=' "$n"
      grep "^$n " "$dir/flood.txt" | sed 's/.*flood_ms=//' | sort -n | sed -n 2p
    done
  done
fi
