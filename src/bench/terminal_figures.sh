#!/bin/sh
# Prints the terminal figures side by side, under one Xvfb: the program's throughput and echo
# (CX_BENCH) against a fresh fixture hub with real shells, the time xterm and alacritty take for
# the same command, and 50 panes printing at once, then idle.
#   src/bench/terminal_figures.sh [build-dir]
set -eu
build=${1:-build}
cmd=${CX_BENCH_CMD:-seq 1 200000}
dir=$(mktemp -d)
trap 'kill "$hub" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT

# A display of its own: Xvfb picks a free number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1920x1080x24 3>"$dir/display" >/dev/null 2>&1 & xvfb=$!
while [ ! -s "$dir/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$dir/display")"

# Room for 50 terminals, each with its socket, beside the page's own connections.
start_hub() {
  rm -f "$dir/hub.json"
  "$build/tests/hub/corvex_fixture_hub" --demo --port 0 --port-file "$dir/hub.json" --max-seconds 600 \
    --max-terminals 64 --max-connections 160 >/dev/null 2>&1 &
  hub=$!
  while [ ! -s "$dir/hub.json" ]; do sleep 0.05; done
  CORVEX_URL=$(sed 's/.*"url":"\([^"]*\)".*/\1/' "$dir/hub.json")
  export CORVEX_URL
}
stop_hub() { kill "$hub" 2>/dev/null || true; wait "$hub" 2>/dev/null || true; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start_hub
CX_BENCH_EXIT=1 CX_BENCH_CMD="$cmd" "$build/src/corvex_terminal_bench" 2>&1 | grep '^BENCH'
stop_hub

# The others: the command's own run time, which the terminal's reading paces.
for term in xterm alacritty; do
  command -v $term >/dev/null || continue
  out="$dir/$term.txt"
  case $term in
    xterm) xterm -geometry 174x53 -e sh -c "s=\$(date +%s%N); $cmd; e=\$(date +%s%N); echo \$(( (e - s) / 1000000 )) > $out" ;;
    alacritty) alacritty -o window.dimensions.columns=174 -o window.dimensions.lines=53 -e sh -c "s=\$(date +%s%N); $cmd; e=\$(date +%s%N); echo \$(( (e - s) / 1000000 )) > $out" 2>/dev/null ;;
  esac
  echo "OTHER $term throughput_ms=$(cat "$out" 2>/dev/null || echo none)"
done

start_hub
"$build/src/corvex_terminal_bench" panes 50 2>&1 | grep '^BENCH'
stop_hub
