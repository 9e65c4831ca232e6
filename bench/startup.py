#!/usr/bin/env python3
"""Start-up figures of Corvalin against its floor, a bare Qt window of the same controls.

Starts each program many times, alternating, after a warm-up, each in a fresh empty working
directory; each run quits by itself right after the main window's first paint (the programs'
start-up probe). Prints the median time from exec to the first paint and the median peak resident
memory of each, and the ratio program/floor. Needs an X display: without DISPLAY it starts Xvfb.

    bench/startup.py build/ui/corvalin build/bench/corvalin_floor [--runs 21] [--warmup 3]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT_S = 30


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         "-noreset"],  # no server reset between one start and the next
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb did not start")
    return server, ":" + number


def one_run(program, display):
    """Returns (seconds to first paint, peak resident memory in MiB) of one start."""
    workdir = tempfile.mkdtemp(prefix="corvalin-startup-")
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        started = time.monotonic_ns()
        env["CORVALIN_STARTUP_PROBE"] = str(started)
        child = subprocess.Popen([program], cwd=workdir, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        # A program that never paints is killed, which ends the read below.
        watchdog = threading.Timer(TIMEOUT_S, child.kill)
        watchdog.start()
        output = child.stdout.read()
        watchdog.cancel()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        for line in output.splitlines():
            if line.startswith("first-paint-ns "):
                return int(line.split()[1]) / 1e9, usage.ru_maxrss / 1024.0
        sys.exit(f"{program} printed no first paint (exit {child.returncode})")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("floor")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--warmup", type=int, default=3)
    args = parser.parse_args()
    args.program, args.floor = os.path.abspath(args.program), os.path.abspath(args.floor)

    server, display = None, os.environ.get("DISPLAY")
    if not display:
        server, display = start_xvfb()
    try:
        for _ in range(args.warmup):
            one_run(args.program, display)
            one_run(args.floor, display)
        figures = {args.program: [], args.floor: []}
        for run in range(args.runs):
            order = (args.program, args.floor) if run % 2 == 0 else (args.floor, args.program)
            for program in order:
                figures[program].append(one_run(program, display))
    finally:
        if server:
            server.terminate()
            server.wait()

    def medians(program):
        runs = figures[program]
        return statistics.median(t for t, _ in runs), statistics.median(m for _, m in runs)

    paint, memory = medians(args.program)
    floor_paint, floor_memory = medians(args.floor)
    print(f"runs: {args.runs} each, alternating, after {args.warmup} warm-up runs each")
    print(f"{'':10} {'first paint':>12} {'peak RSS':>10}")
    print(f"{'program':10} {paint * 1000:9.1f} ms {memory:6.1f} MiB")
    print(f"{'floor':10} {floor_paint * 1000:9.1f} ms {floor_memory:6.1f} MiB")
    print(f"{'ratio':10} {paint / floor_paint:10.2f}x {memory / floor_memory:8.2f}x")


if __name__ == "__main__":
    main()
