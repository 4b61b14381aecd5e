#!/usr/bin/env python3
"""Instructions each core of term_bench spends on each input, counted by callgrind inside the cores'
own feed functions only (making the input, setting a core up and freeing it are left out), per feed
of the whole input; and how many times fewer this core spends than each other core on its cheaper
side (with or without the scrollback) and than the cheapest of them all. VTE is counted when
term_bench_vte is built, under xvfb-run; its count covers vte_terminal_feed and the main-loop
iterations that parse what was fed.

  term/bench/instructions.py [--build build] [--mb 4] [--grid 80/24] [--jobs 3] [--only ascii,wide]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

CLASSES = ["ascii", "mixed", "motion", "sgr", "wide"]
# Benchmark prefix, the core it measures, the functions callgrind counts inside.
SIDES = [
    ("term", "corvex", ["term::Terminal::feed*"]),
    ("term_no_scrollback", "corvex", ["term::Terminal::feed*"]),
    ("libvterm", "libvterm", ["vterm_input_write"]),
    ("libvterm_no_scrollback", "libvterm", ["vterm_input_write"]),
    ("libtsm", "libtsm", ["tsm_vte_input"]),
    ("libtsm_no_scrollback", "libtsm", ["tsm_vte_input"]),
    ("vte", "vte", ["vte_terminal_feed", "g_main_context_iteration"]),
    ("vte_no_scrollback", "vte", ["vte_terminal_feed", "g_main_context_iteration"]),
]
TOGGLES = {p: f for p, _, f in SIDES}


def command(build, prefix):
    if prefix.startswith("vte"):
        return ["xvfb-run", "-a"], build + "/term/term_bench_vte"
    return [], build + "/term/term_bench"


def listed(build, prefix):
    wrap, binary = command(build, prefix)
    if not os.path.exists(binary):
        return set()
    out = subprocess.run(wrap + [binary, "--benchmark_list_tests"], capture_output=True, text=True).stdout
    return set(out.split())


def count(build, prefix, cls, grid, env):
    wrap, binary = command(build, prefix)
    name = f"{prefix}/{cls}/{grid}/"
    toggles = [f"--toggle-collect={f}" for f in TOGGLES[prefix]]
    cmd = wrap + ["valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=/dev/null"] + toggles + [
        binary, "--benchmark_filter=^" + re.escape(name)]
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    # GTK forks helpers that valgrind reports too: the count is the one of the process it started.
    pid = re.search(r"^==(\d+)== Command:", r.stderr, re.M)
    collected = pid and re.search(r"^==" + pid.group(1) + r"== Collected : (\d+)", r.stderr, re.M)
    iterations = re.search(r"^" + re.escape(name) + r"iterations:(\d+)", r.stdout, re.M)
    if not collected or not iterations:
        return None
    return int(collected.group(1)) / int(iterations.group(1))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--mb", default="4")
    ap.add_argument("--grid", default="80/24")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    classes = [c for c in CLASSES if not a.only or c in a.only.split(",")]
    env = dict(os.environ, TERM_BENCH_MB=a.mb, TERM_BENCH_MEMORY="0")
    names = listed(a.build, "term") | listed(a.build, "vte")
    sides = [s for s in SIDES if any(n.startswith(f"{s[0]}/ascii/{a.grid}/") for n in names)]
    jobs = [(p, c) for c in classes for p, _, _ in sides]
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        counts = dict(zip(jobs, pool.map(lambda j: count(a.build, j[0], j[1], a.grid, env), jobs)))
    cores = []
    for _, core, _ in sides:
        if core != "corvex" and core not in cores:
            cores.append(core)
    print(f"load average at the start {load}; {a.mb} MiB of each input at {a.grid.replace('/', 'x')}; "
          "millions of instructions per feed of the whole input")
    print(f"{'input':7} " + " ".join(f"{p:>22}" for p, _, _ in sides) + " " +
          " ".join(f"{'vs ' + c:>12}" for c in cores) + f" {'vs cheapest':>12}")
    for c in classes:
        ours = counts[("term", c)]
        row = [f"{c:7}"] + [f"{counts[(p, c)] / 1e6:22.1f}" if counts[(p, c)] else f"{'-':>22}" for p, _, _ in sides]
        cheapest = None
        for core in cores:
            theirs = [counts[(p, c)] for p, k, _ in sides if k == core and counts[(p, c)]]
            if ours and theirs:
                row.append(f"{min(theirs) / ours:11.2f}x")
                cheapest = min(theirs) if cheapest is None else min(cheapest, min(theirs))
            else:
                row.append(f"{'-':>12}")
        row.append(f"{cheapest / ours:11.2f}x" if ours and cheapest else f"{'-':>12}")
        print(" ".join(row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
