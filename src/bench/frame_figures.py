#!/usr/bin/env python3
"""The page benchmarks' frame figures side by side, in one run, beside the yardstick
(gui_bench BM_FullWindowFrame): each benchmark at its size and at ten times it, its CPU time,
the growth ratio (the scale:10 run over the scale:1 run) and its cost in full-window frames;
with --callgrind also the instructions per iteration (the measured loop only, see growth.h).

  src/bench/frame_figures.py [--build build] [--callgrind] [--iterations 5] [--only canvas]
"""
import argparse
import concurrent.futures
import json
import os
import re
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
    a = ap.parse_args()
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    yard = run_json([a.build + "/gui/gui_bench", "--benchmark_filter=BM_FullWindowFrame$", "--benchmark_format=json"])
    yard_ms = ms(yard[0])
    rows = []
    for binary, flt in BENCHES:
        if a.only and a.only not in binary:
            continue
        path = a.build + "/src/" + binary
        cmd = [path, "--benchmark_format=json"] + (["--benchmark_filter=" + flt] if flt else [])
        for r in run_json(cmd):
            rows.append([path, r["name"], ms(r), r.get("ratio"), None])
    if a.callgrind:
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            for row, ir in zip(rows, pool.map(lambda r: instructions(r[0], r[1], a.iterations), rows)):
                row[4] = ir
    print(f"load average {load}; yardstick BM_FullWindowFrame {yard_ms:.3f} ms")
    print(f"{'benchmark':64} {'ms':>8} {'ratio':>6} {'x yard':>7} {'Mi/iter':>8}")
    for path, name, t, ratio, ir in rows:
        rs = f"{ratio:.2f}" if ratio is not None else ""
        irs = f"{ir / 1e6:.1f}" if ir else ""
        print(f"{label(path, name):64} {t:8.3f} {rs:>6} {t / yard_ms:7.2f} {irs:>8}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
