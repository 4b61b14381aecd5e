#!/usr/bin/env python3
"""Start-up time to the first drawn frame, beside two terminals, under one Xvfb.

For each program the script starts it on a fresh X display shared by all runs, and polls the
display (about every 2 ms) for two moments: the window is mapped (a new viewable top-level
window) and its first frame is drawn (the window's pixels, sampled on a grid, are no longer the
black of the root). Runs are interleaved (program A, B, C, A, B, C, ...) so that a change of the machine's
load hits all of them alike; the medians are reported, with the ratios against the others.

    src/bench/first_frame.py [--runs 5] [--program build/src/corvex_desktop] [--baseline other/corvex_desktop]
                             [--phases]

With --gl-first the same program is measured a second time as 'gl-first', with
CX_CPU_FIRST_FRAME=0 (on X11 its first frame then waits for the GL driver, as it did before the
CPU-drawn first frame). With --user NAME every program runs as that user (through setpriv), in a home of its own: libX11
caches the compose table it parses at start-up only for users other than root. With --phases the program runs with CX_STARTUP_TRACE=1 and the medians of its start-up marks
(each the time since the start, on the same clock) are printed too. With --returning the home has
done the first-run flow, so the program starts on its home page, as a returning user's does.

Needs Xvfb, and xterm and alacritty for the comparison (measuring tools, not dependencies of the
program). Talks to the X server through libX11 with ctypes: no Python packages are needed.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

X = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                         ctypes.POINTER(ctypes.c_uint)]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
X.XFree.argtypes = [ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]

# Windows come and go while they are polled: an error about one that just went is not fatal.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
X.XSetErrorHandler(ERROR_HANDLER)

ZPIXMAP = 2
IS_VIEWABLE = 2


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):  # the leading fields only
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


X.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
libc = ctypes.CDLL(None)
libc.free.argtypes = [ctypes.c_void_p]


class Display:
    def __init__(self, name):
        self.d = X.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + name)
        self.root = X.XDefaultRootWindow(self.d)

    def viewable_windows(self):
        """Viewable children of the root: {window: (x, y, w, h)}."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not X.XQueryTree(self.d, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                            ctypes.byref(n)):
            return {}
        out = {}
        for i in range(n.value):
            a = XWindowAttributes()
            if X.XGetWindowAttributes(self.d, children[i], ctypes.byref(a)) and a.map_state == IS_VIEWABLE:
                out[children[i]] = (a.x, a.y, a.width, a.height)
        if children:
            X.XFree(children)
        return out

    def drawn(self, box):
        """Whether the screen inside `box` is no longer black, sampled on a 5 x 5 grid of small
        strips (reading the whole window would make each poll take tens of milliseconds)."""
        x, y, w, h = box
        if w <= 0 or h <= 0:
            return False
        for i in range(5):
            for j in range(5):
                px, py = max(x + w * (2 * i + 1) // 10, 0), max(y + h * (2 * j + 1) // 10, 0)
                img = X.XGetImage(self.d, self.root, px, py, 8, 1, 0xFFFFFF, ZPIXMAP)
                if not img:
                    continue
                im = XImage.from_address(img)
                data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
                libc.free(im.data)
                X.XFree(img)
                if data.strip(b"\x00"):
                    return True
        return False

    def close(self):
        X.XCloseDisplay(self.d)


def read_marks(path, t0):
    """The start-up marks the program wrote ("startup <name> <monotonic ns>"), in seconds since t0."""
    marks = {}
    with open(path, errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup" and parts[2].isdigit():
                marks.setdefault(parts[1], int(parts[2]) / 1e9 - t0)
    return marks


def measure(display, argv, env, timeout=20.0, marks=None, extra_env=None):
    """Seconds from the start to the window's mapping and to its first drawn frame. With a dict
    as `marks`, the program's start-up marks are traced and stored in it."""
    before = set(display.viewable_windows())
    err = subprocess.DEVNULL
    if extra_env:
        env = dict(env, **extra_env)
    if marks is not None:
        env = dict(env, CX_STARTUP_TRACE="1")
        err = tempfile.NamedTemporaryFile(prefix="first-frame-marks-", mode="w+b")
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=err)
    mapped = drawn = None
    box = None
    try:
        while time.monotonic() - t0 < timeout:
            if box is None:
                new = {w: b for w, b in display.viewable_windows().items() if w not in before and b[2] > 50}
                if new:
                    mapped = time.monotonic() - t0
                    box = max(new.values(), key=lambda b: b[2] * b[3])
            if box is not None and display.drawn(box):
                drawn = time.monotonic() - t0
                break
            if proc.poll() is not None:
                break
            time.sleep(0.002)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if marks is not None:
        marks.update(read_marks(err.name, t0))
        err.close()
    # The screen is black again before the next run.
    end = time.monotonic() + 5
    while display.viewable_windows().keys() - before and time.monotonic() < end:
        time.sleep(0.01)
    return mapped, drawn


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--program", default=os.path.join(repo, "build", "src", "corvex_desktop"))
    ap.add_argument("--display", help="the X display to start Xvfb on (default: a free one)")
    ap.add_argument("--baseline", help="another build of the program, measured beside it as 'baseline'")
    ap.add_argument("--only", action="append", help="measure only these (corvex, baseline, xterm, alacritty)")
    ap.add_argument("--phases", action="store_true", help="trace the program's start-up marks too")
    ap.add_argument("--gl-first", action="store_true", help="measure the program with its GL first frame too")
    ap.add_argument("--user", help="run every program as this user (needs root)")
    ap.add_argument("--returning", action="store_true",
                    help="start as a returning user: the first-run flow was done (the unmeasured first run keeps its icons)")
    args = ap.parse_args()
    if not args.display:
        free = [n for n in range(90, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock")]
        if not free:
            sys.exit("no free X display between :90 and :199")
        args.display = f":{free[0]}"

    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1920x1080x24", "-br", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = tempfile.mkdtemp(prefix="first-frame-")
    # A runtime folder of its own: without one the program's single-instance socket is in a
    # folder shared by every start of the same user, and a start elsewhere on the machine (another
    # bench, a test) would take this one's windows.
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    if args.returning:
        state = os.path.join(home, ".local", "state", "corvex")
        os.makedirs(state)
        open(os.path.join(state, "corvex-desktop.onboarded"), "w").close()
    as_user = []
    if args.user:
        import pwd
        entry = pwd.getpwnam(args.user)
        for folder, _, files in os.walk(home):
            for path in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(path, entry.pw_uid, entry.pw_gid)
        as_user = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups"]
    try:
        display = None
        for _ in range(200):
            try:
                display = Display(args.display)
                break
            except RuntimeError:
                time.sleep(0.02)
        if display is None:
            sys.exit("Xvfb did not start")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": args.display, "HOME": home,
               "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
               "XDG_STATE_HOME": os.path.join(home, ".local/state"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8"}
        programs = {"corvex": [args.program]}
        if args.baseline:
            programs["baseline"] = [args.baseline]
        if args.gl_first:
            programs["gl-first"] = [args.program]
        extra = {"gl-first": {"CX_CPU_FIRST_FRAME": "0"}}
        programs.update({"xterm": ["xterm"], "alacritty": ["alacritty"]})
        programs = {k: as_user + v for k, v in programs.items()
                    if (not args.only or k in args.only) and (os.path.exists(v[0]) or shutil.which(v[0]))}
        results = {k: [] for k in programs}
        mine = ("corvex", "baseline", "gl-first")
        traced = {k: [] for k in programs if k in mine} if args.phases else {}
        # One unmeasured run each: the first start pays for cold caches.
        for name, argv in programs.items():
            measure(display, argv, env, extra_env=extra.get(name))
        for _ in range(args.runs):
            for name, argv in programs.items():
                marks = {} if name in traced else None
                results[name].append(measure(display, argv, env, marks=marks, extra_env=extra.get(name)))
                if marks is not None:
                    traced[name].append(marks)
        display.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) * 1000 if values else float("nan")

    who = f", as {args.user}" if args.user else ""
    print(f"load average {os.getloadavg()[0]:.2f}, {args.runs} interleaved runs, medians{who}")
    print(f"{'program':<10} {'mapped ms':>10} {'first frame ms':>15}")
    frames = {}
    for name, runs in results.items():
        frames[name] = med([d for _, d in runs])
        print(f"{name:<10} {med([m for m, _ in runs]):>10.0f} {frames[name]:>15.0f}")
    for mine in (k for k in ("corvex", "baseline", "gl-first") if k in frames):
        for other in (k for k in frames if k not in ("corvex", "baseline", "gl-first")):
            print(f"first frame {mine} / {other}: {frames[mine] / frames[other]:.2f}")
    for name, runs in traced.items():
        names = []
        for marks in runs:
            for n in sorted(marks, key=marks.get):
                if n not in names:
                    names.append(n)
        print(f"{name} start-up marks, ms since the start (median, min-max):")
        for n in sorted(names, key=lambda n: med([r.get(n) for r in runs])):
            values = [r[n] * 1000 for r in runs if n in r]
            print(f"  {n:<16} {med([r.get(n) for r in runs]):7.1f}   {min(values):6.1f}-{max(values):.1f}")


if __name__ == "__main__":
    main()
