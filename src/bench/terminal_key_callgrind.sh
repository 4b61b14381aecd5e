#!/bin/sh
# Instructions per echoed key, every thread of the program counted: one terminal
# (`corvex_terminal_bench shell`) against the fixture hub's demo under Xvfb, run by callgrind with
# instrumentation off until it has settled; then on for KEYS seconds with no key (the rest's
# instructions), then for KEYS keys typed through XTest (a and BackSpace in turn, one a second).
# Per key is the difference over KEYS. Independent of the machine's load, unlike the echo's time.
#   src/bench/terminal_key_callgrind.sh [build-dir] [keys]   (OUT=file keeps callgrind's files)
set -eu
build=${1:-build}
keys=${2:-20}
dir=$(mktemp -d /tmp/cxkeycg.XXXXXX)
out=${OUT:-$dir/cg}
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 3>"$dir/display" >/dev/null 2>&1 & pids="$pids $!"
while [ ! -s "$dir/display" ]; do sleep 0.05; done
mkdir -p "$dir/home"
export DISPLAY=":$(cat "$dir/display")" HOME="$dir/home" SHELL=/bin/bash
"$build/tests/hub/corvex_fixture_hub" --demo --port 0 --port-file "$dir/hub.json" --max-seconds 900 >/dev/null 2>&1 &
pids="$pids $!"
while [ ! -s "$dir/hub.json" ]; do sleep 0.05; done
export CORVEX_URL=$(sed 's/.*"url":"\([^"]*\)".*/\1/' "$dir/hub.json")
LD_LIBRARY_PATH="$build/src" valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.%p" \
  "$build/src/corvex_terminal_bench" shell >"$dir/log" 2>&1 &
vg=$!
pids="$vg $pids"
w=""
for _ in $(seq 300); do
  w=$(xdotool search --onlyvisible --pid "$vg" 2>/dev/null | head -1 || true)
  [ -n "$w" ] && break
  sleep 0.2
done
[ -n "$w" ] || { echo "no window"; exit 1; }
sleep 10  # the shell starts and draws its prompt
xdotool windowfocus --sync "$w" 2>/dev/null || true
type_keys() {
  for _ in $(seq $(($1 / 2))); do
    xdotool key --window "$w" a; sleep 1
    xdotool key --window "$w" BackSpace; sleep 1
  done
}
type_keys 8  # the key path's code translated once before counting
sleep 2
callgrind_control -i on "$vg" >/dev/null 2>&1
sleep "$keys"
callgrind_control -d rest "$vg" >/dev/null 2>&1
type_keys "$keys"
callgrind_control -d keys "$vg" >/dev/null 2>&1
callgrind_control -i off "$vg" >/dev/null 2>&1
total() { grep -h '^summary:' "$out.$vg.$1" | awk '{print $2}'; }
rest=$(total 1) typed=$(total 2)
echo "rest Ir=$rest keys Ir=$typed keys=$keys per_key Ir=$(((typed - rest) / keys))"
# The frame's share: Window::draw's inclusive instructions and calls over the keys.
callgrind_annotate --inclusive=yes "$out.$vg.2" 2>/dev/null | grep -F 'gui::Window::draw() [' | head -1 |
  awk -v k="$keys" '{gsub(",", "", $1); printf "Window::draw Ir=%s per_key Ir=%d\n", $1, $1 / k}'
