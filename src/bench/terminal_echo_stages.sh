#!/bin/sh
# Where a key's echo spends its time, hop by hop: one terminal (`corvex_terminal_bench shell`)
# against its build's fixture hub under Xvfb, keys typed by screen_probe.c (XTest, the clock
# stopping when the window's pixels change), every system call of the program, the hub and the
# shell recorded by `perf trace`, and of the probe by a second one (the same clock). Per key:
#   x_read     the probe's key request to the program's read of the X event
#   send       that read to the key's bytes leaving for the hub (the thread that sent them is counted)
#   hub_in     to the hub's read of them        pty_w   to its write to the pty (the hub's own work)
#   bash_r     to the shell's read               bash_w  to the shell's echo
#   hub_r      to the hub's read of the echo     hub_out to its send to the program (the hub's own work)
#   io_in      to the program's socket thread reading it
#   wake_w     to that thread waking the event loop    main_wake  to the loop's waking
#   present    to the frame's request to the X server  seen       to the probe seeing the change
# with the median and quartiles of each. Tracing adds a few microseconds to every system call:
# the stages compare with each other and with another build's, not with untraced echo times.
#   src/bench/terminal_echo_stages.sh [build-dir] [rounds]     (needs perf, Xvfb, xdotool)
set -eu
build=$(cd "${1:-build}" && pwd)
rounds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/cxstages.XXXXXX)
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$dir"' EXIT
cc -O2 -o "$dir/probe" "$here/screen_probe.c" -lX11 -l:libXtst.so.6
Xvfb -displayfd 3 -screen 0 1500x1000x24 3>"$dir/display" >/dev/null 2>&1 & pids="$pids $!"
while [ ! -s "$dir/display" ]; do sleep 0.05; done
mkdir -p "$dir/home"
export DISPLAY=":$(cat "$dir/display")" HOME="$dir/home" SHELL=/bin/bash
"$build/tests/hub/corvex_fixture_hub" --demo --port 0 --port-file "$dir/hub.json" --max-seconds 600 >/dev/null 2>&1 &
hub=$!; pids="$pids $hub"
while [ ! -s "$dir/hub.json" ]; do sleep 0.05; done
CORVEX_URL=$(sed 's/.*"url":"\([^"]*\)".*/\1/' "$dir/hub.json") LD_LIBRARY_PATH="$build/src" \
  "$build/src/corvex_terminal_bench" shell >"$dir/log" 2>&1 & prog=$!; pids="$pids $prog"
w=""
for _ in $(seq 100); do
  w=$(xdotool search --onlyvisible --pid "$prog" 2>/dev/null | head -1 || true)
  [ -n "$w" ] && break
  sleep 0.1
done
[ -n "$w" ] || { echo "no window"; exit 1; }
xdotool windowmove "$w" 0 0
sleep 3  # the shell starts and draws its prompt
shell=$(pgrep -P "$hub" | head -1)
"$dir/probe" echo 1 "$w" >/dev/null
perf trace -T -o "$dir/trace.txt" -p "$prog,$hub,$shell" & tracer=$!; pids="$pids $tracer"
sleep 1
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
perf trace -T -o "$dir/probe-trace.txt" "$dir/probe" echo "$rounds" "$w"
sleep 0.5
kill -INT "$tracer"
wait "$tracer" 2>/dev/null || true
python3 - "$dir" "$prog" <<'PY'
import re, statistics, sys
d, main = sys.argv[1], int(sys.argv[2])
pat = re.compile(r'^\s*([0-9.]+) \(\s*[0-9.]*\s*(?:ms)?\): (\S+?)/(\d+) (\w+)\((.*?)\)\s+= (-?\d+)')
ev = []
for f in ('trace.txt', 'probe-trace.txt'):
    for line in open(d + '/' + f):
        m = pat.match(line)
        if m:
            ev.append((float(m.group(1)), m.group(2), int(m.group(3)), m.group(4), m.group(5), int(m.group(6))))
ev.sort()
prog = lambda e: e[1].startswith('corvex_termina')
hub = lambda e: e[1].startswith('corvex_fixture')
stages = [
    ('x_read', lambda e: e[2] == main and e[3] == 'recvmsg' and e[5] > 0),
    ('send', lambda e: prog(e) and e[3] == 'sendmsg' and e[5] > 0),
    ('hub_in', lambda e: hub(e) and e[3] == 'recvmsg' and e[5] > 0),
    ('pty_w', lambda e: hub(e) and e[3] == 'write' and 'ptmx' in e[4]),
    ('bash_r', lambda e: e[1] == 'bash' and e[3] == 'read' and e[5] > 0),
    ('bash_w', lambda e: e[1] == 'bash' and e[3] == 'write'),
    ('hub_r', lambda e: hub(e) and e[3] == 'read' and 'ptmx' in e[4] and e[5] > 0),
    ('hub_out', lambda e: hub(e) and e[3] == 'sendmsg'),
    ('io_in', lambda e: prog(e) and e[2] != main and e[3] == 'recvmsg' and e[5] > 0),
    ('wake_w', lambda e: prog(e) and e[2] != main and e[3] == 'write' and e[5] == 8),
    ('main_wake', lambda e: e[2] == main and e[3] == 'read' and e[5] == 8),
    ('present', lambda e: e[2] == main and e[3] == 'writev'),
    ('seen', lambda e: e[1] == 'probe' and e[3] == 'clock_nanosleep'),
]
keys = [i for i, e in enumerate(ev) if e[1] == 'probe' and e[3] == 'writev' and e[5] == 72]
rows, by_thread = [], {'main': [], 'socket': []}
for k in keys:
    i, ts, sender = k, [ev[k][0]], None
    for name, pred in stages:
        j = next((j for j in range(i, len(ev)) if ev[j][0] - ev[k][0] > 20 or pred(ev[j])), None)
        if j is None or ev[j][0] - ev[k][0] > 20:
            break
        if name == 'send':
            sender = 'main' if ev[j][2] == main else 'socket'
        ts.append(ev[j][0])
        i = j
    if len(ts) == len(stages) + 1:
        rows.append([(ts[n + 1] - ts[n]) * 1000 for n in range(len(stages))] + [(ts[-1] - ts[0]) * 1000])
        by_thread[sender].append(rows[-1][1])
print('keys traced: %d' % len(rows))
for n, name in enumerate([s[0] for s in stages] + ['total']):
    v = sorted(r[n] for r in rows)
    if v:
        print('  %-9s median %7.1f us  quartiles %7.1f-%7.1f' % (name, statistics.median(v), v[len(v) // 4], v[3 * len(v) // 4]))
for t, v in by_thread.items():
    if v:
        print('  send by the %s thread: %d keys, median %.1f us' % (t, len(v), statistics.median(v)))
PY
