#!/usr/bin/env python3
"""Start-up figures of the Windows program under wine against its floor, a bare Win32 window with
the same controls (bench/win32/FloorWindow.cpp), and the program's size on disk.

Starts each program many times, alternating, after a warm-up, each in a fresh empty working
directory, on a private Xvfb, with one wine server kept running throughout so that its own start
is not counted. Each run quits by itself right after its main window's first paint and reports,
from inside, the time from its process's creation to the end of that paint, the part of it spent
before the program's entry point (wine loading the process), and its peak working set (the
programs' start-up probe). Prints the medians, the ratio program/floor with the range it
falls in when the starts are resampled, and the sizes.

    bench/windows_startup.py PROGRAM.exe FLOOR.exe [--prefix DIR] [--runs 21] [--warmup 3]
                             [--window-manager openbox] [--each FILE]

With the Linux build: build/windows/win32/corvalin.exe and
build/windows/bench/win32/corvalin_floor_window.exe.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

TIMEOUT_S = 60


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb did not start")
    return server, ":" + number


def one_run(program, env):
    """(seconds from process creation to the end of the first paint, seconds from then to the
    entry point, peak working set in MiB)."""
    folder = tempfile.mkdtemp(prefix="corvalin-win-start-")
    report = os.path.join(folder, "first-paint.txt")
    try:
        subprocess.run(["wine", program], cwd=folder, env=dict(env, CORVALIN_STARTUP_PROBE=report),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT_S,
                       check=True)
        figures = dict(line.split() for line in open(report))
        return (int(figures["first-paint-us"]) / 1e6, int(figures["entry-us"]) / 1e6,
                int(figures["peak-working-set-bytes"]) / 2**20)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def ratio_interval(program, floor, resamples=2000):
    """Where the ratio of the medians falls in 90% of resamples of the pairs of starts: single
    starts spread over tens of milliseconds, so a ratio of medians of a few dozen starts moves by
    several hundredths from one run to the next."""
    pairs = list(zip(program, floor))
    chance = random.Random(1)
    ratios = sorted(
        statistics.median(p for p, _ in sample) / statistics.median(f for _, f in sample)
        for sample in ([chance.choice(pairs) for _ in pairs] for _ in range(resamples)))
    return ratios[resamples // 20], ratios[resamples - 1 - resamples // 20]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("floor")
    parser.add_argument("--prefix", default=os.path.join(tempfile.gettempdir(),
                                                         "corvalin-bench-wine"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--window-manager", metavar="COMMAND",
                        help="a window manager to run on the display, openbox say; none by default")
    parser.add_argument("--each", metavar="FILE",
                        help="every start's first paint, program and floor, in the order they ran")
    args = parser.parse_args()
    # Each run starts in a folder of its own.
    args.program = os.path.abspath(args.program)
    args.floor = os.path.abspath(args.floor)

    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=args.prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    manager = None
    try:
        if args.window_manager:
            manager = subprocess.Popen([args.window_manager], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        if not os.path.isdir(os.path.join(args.prefix, "drive_c")):
            subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The wine server stays up between the runs.
        keeper = subprocess.Popen(["wineserver", "--persistent"], env=env)
        # The designed scale, whatever a look at the prefix at another scale left behind: at 192
        # dpi the program draws four times the pixels the floor does.
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", "96", "/f"], env=env, check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(args.warmup):
            one_run(args.program, env)
            one_run(args.floor, env)
        times = {args.program: [], args.floor: []}
        entries = {args.program: [], args.floor: []}
        memory = {args.program: [], args.floor: []}
        for _ in range(args.runs):
            for program in (args.program, args.floor):
                seconds, entry, mib = one_run(program, env)
                times[program].append(seconds)
                entries[program].append(entry)
                memory[program].append(mib)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        if manager is not None:
            manager.terminate()
        server.terminate()
    # The process's own work: from its entry point to the end of its first paint.
    own = {program: [t - e for t, e in zip(times[program], entries[program])]
           for program in times}
    for program, name in ((args.program, "program"), (args.floor, "floor")):
        print(f"{name}: first paint median {statistics.median(times[program]) * 1000:.1f} ms "
              f"(min {min(times[program]) * 1000:.1f}, max {max(times[program]) * 1000:.1f}), "
              f"of which before the entry point {statistics.median(entries[program]) * 1000:.1f}, "
              f"after it {statistics.median(own[program]) * 1000:.1f}; "
              f"peak working set median {statistics.median(memory[program]):.1f} MiB, "
              f"{os.path.getsize(program) / 2**10:.0f} KiB on disk")
    for figure, measured in (("first paint", times), ("entry point to first paint", own)):
        ratio = statistics.median(measured[args.program]) / statistics.median(measured[args.floor])
        low, high = ratio_interval(measured[args.program], measured[args.floor])
        print(f"ratio program/floor ({figure}): {ratio:.3f} "
              f"(90% of resamples {low:.3f} to {high:.3f})")
    if args.each:
        with open(args.each, "w") as each:
            each.write("start program_entry_ms program_paint_ms floor_entry_ms floor_paint_ms\n")
            for n, figures in enumerate(zip(entries[args.program], times[args.program],
                                            entries[args.floor], times[args.floor]), 1):
                each.write(f"{n} " + " ".join(f"{f * 1000:.1f}" for f in figures) + "\n")
    del keeper


if __name__ == "__main__":
    main()
