#!/usr/bin/env python3
"""The page benchmarks' frame figures side by side, in one run, beside the yardstick
(gui_bench BM_FullWindowFrame): each benchmark at its size and at ten times it, its CPU time,
the growth ratio (the scale:10 run over the scale:1 run) and its cost in full-window frames;
with --callgrind also the instructions per iteration (the measured loop only, see growth.h).
With --repetitions N each benchmark runs N times, its sizes interleaved in random order, and every
time is the median of its runs, the ratio that of the two medians: a figure survives a moment of
load, and both sizes see the same drift of the machine's speed. The yardstick runs first and last.

  src/bench/frame_figures.py [--build build] [--repetitions 3] [--callgrind] [--iterations 5] [--jobs 3] [--only canvas]
"""
import argparse
import concurrent.futures
import json
import os
import re
import statistics
import subprocess
import sys

BENCHES = [
    ("corvex_listing_bench", ""),
    ("corvex_listing_pages_bench", ""),
    ("corvex_canvas_bench", ""),
    ("corvex_chat_bench", "BM_ScrollFrame|BM_LiveFrame|BM_ComposerKeystroke"),
    ("corvex_pull_request_bench", "Scroll|Prepare"),
    ("corvex_sidebar_frame_bench", ""),
    ("corvex_sidebar_tree_bench", ""),
    ("corvex_file_view_bench", ""),
    ("corvex_graph_bench", "Frame"),
    ("corvex_markdown_bench", "BM_ScrollFrame"),
    ("corvex_board_bench", ""),
    ("corvex_issues_bench", "Frame|Keystroke|SelectionKey|FoldGroup"),
    ("corvex_block_editor_bench", ""),
    ("corvex_palette_bench", "Keystroke"),
]


def run_json(cmd, env=None):
    out = subprocess.run(cmd, capture_output=True, text=True, env=env, check=True).stdout
    return json.loads(out[out.index("{"):])["benchmarks"]


def medians(cmd, repetitions):
    """[(name, median ms, the benchmark's own ratio)] in the order the benchmark lists them."""
    if repetitions > 1:
        cmd = cmd + ["--benchmark_repetitions=%d" % repetitions, "--benchmark_enable_random_interleaving=true"]
    runs, place = {}, {}
    for r in run_json(cmd):
        if r.get("run_type", "iteration") != "iteration":
            continue
        name = r.get("run_name", r["name"])
        place.setdefault(name, (r.get("family_index", 0), r.get("per_family_instance_index", 0), len(place)))
        runs.setdefault(name, []).append(r)
    out = []
    for name in sorted(runs, key=place.get):
        out.append((name, statistics.median(ms(r) for r in runs[name]), runs[name][-1].get("ratio")))
    return out


def ratios(rows):
    """Each scale:10 row's time over its scale:1 row's; the benchmark's own ratio where it has no pair."""
    by_name = {(path, name): t for path, name, t, _, _ in rows}
    for row in rows:
        path, name = row[0], row[1]
        if re.search(r"scale:10(/|$)", name):
            first = by_name.get((path, re.sub(r"scale:10(/|$)", r"scale:1\1", name)))
            if first:
                row[3] = row[2] / first


def ms(run):
    t = run["real_time"] if run["name"].endswith("/manual_time") else run["cpu_time"]
    return t * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]


def instructions(binary, name, iterations):
    base = re.sub(r"/iterations:\d+", "", re.sub(r"/manual_time$", "", name))
    env = dict(os.environ, CX_BENCH_ITERATIONS=str(iterations))
    cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=/dev/null", binary,
           "--benchmark_filter=^" + re.escape(base) + "/iterations:"]
    err = subprocess.run(cmd, capture_output=True, text=True, env=env).stderr
    m = re.search(r"Collected : (\d+)", err)
    return int(m.group(1)) / iterations if m else None


def label(path, name):
    return re.sub(r"^corvex_|_bench$", "", os.path.basename(path)) + " " + re.sub(r"/iterations:\d+", "", name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--callgrind", action="store_true")
    ap.add_argument("--iterations", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--repetitions", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=3, help="callgrind runs at once")
    a = ap.parse_args()
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    yard_cmd = [a.build + "/gui/gui_bench", "--benchmark_filter=BM_FullWindowFrame$", "--benchmark_format=json"]
    yard_first = medians(yard_cmd, a.repetitions)[0][1]
    rows = []
    for binary, flt in BENCHES:
        if a.only and a.only not in binary:
            continue
        path = a.build + "/src/" + binary
        cmd = [path, "--benchmark_format=json"] + (["--benchmark_filter=" + flt] if flt else [])
        for name, t, ratio in medians(cmd, a.repetitions):
            rows.append([path, name, t, ratio, None])
    ratios(rows)
    yard_last = medians(yard_cmd, a.repetitions)[0][1]
    yard_ms = (yard_first + yard_last) / 2
    if a.callgrind:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for row, ir in zip(rows, pool.map(lambda r: instructions(r[0], r[1], a.iterations), rows)):
                row[4] = ir
    print(f"load average {load}; yardstick BM_FullWindowFrame {yard_ms:.3f} ms "
          f"(first {yard_first:.3f}, last {yard_last:.3f}); medians of {a.repetitions} run(s)")
    print(f"{'benchmark':64} {'ms':>8} {'ratio':>6} {'x yard':>7} {'Mi/iter':>8}")
    for path, name, t, ratio, ir in rows:
        rs = f"{ratio:.2f}" if ratio is not None else ""
        irs = f"{ir / 1e6:.1f}" if ir else ""
        print(f"{label(path, name):64} {t:8.3f} {rs:>6} {t / yard_ms:7.2f} {irs:>8}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
