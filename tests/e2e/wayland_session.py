#!/usr/bin/env python3
"""The program on a Wayland desktop, natively: weston's headless back end (pixman, no GPU), a
runtime folder and socket of its own, and no X display anywhere in the environment, so Qt can only
use its Wayland plugin.

Starts Corvalin with Vat.dat "17.5", reads its accessibility tree over AT-SPI (the main window by
its title, the price box by its name), sets the price through the accessibility interface as
voice control does and reads the figures that follow, then takes a screenshot of the compositor's
output (weston-screenshooter) and finds the window's yellow client area and the figures' black
frame line in it.

Usage: dbus-run-session -- python3 wayland_session.py <corvalin executable> <folder for the screenshot>
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from desktop import (DESIGNED_CLIENT_HEIGHT, DESIGNED_CLIENT_WIDTH, SERVER_START_SECONDS,
                     STEP_SECONDS, WINDOW_TITLE, SessionFailed, dies_with_this_script,
                     expect, require_accessibility_bus, require_tools, start_accessibility_bus,
                     start_program, stop)
from screen_reader_session import node_named, text_of, the_application, wait_for

MAIN_TITLE = WINDOW_TITLE
YELLOW = (248, 249, 204)
SOCKET = "corvalin-wayland-0"


def wayland_environment(runtime_dir):
    """The environment of a client of the private compositor, free of any X display."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                          "LANGUAGE")}
    env.update(XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland",
               LC_ALL="C.UTF-8", LANG="C.UTF-8")
    return env


def start_compositor(env, scratch):
    """weston on its headless back end; --debug lets weston-screenshooter read the output."""
    compositor = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={SOCKET}",
         "--width=1024", "--height=768", "--idle-time=0", "--debug"],
        env=env, preexec_fn=dies_with_this_script, stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(scratch, "weston.log"), "wb"))
    socket = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET)
    deadline = time.monotonic() + SERVER_START_SECONDS
    while not os.path.exists(socket):
        if compositor.poll() is not None:
            raise SessionFailed(f"weston exited with {compositor.returncode}: see weston.log")
        if time.monotonic() > deadline:
            raise SessionFailed(f"weston made no socket within {SERVER_START_SECONDS} s")
        time.sleep(0.1)
    return compositor


def screenshot(env, folder):
    """The compositor's whole output as (width, height, rgb bytes), saved in the folder."""
    for old in glob.glob(os.path.join(folder, "wayland-screenshot-*.png")):
        os.remove(old)
    done = subprocess.run(["weston-screenshooter"], env=env, cwd=folder, capture_output=True,
                          text=True, timeout=STEP_SECONDS)
    shots = glob.glob(os.path.join(folder, "wayland-screenshot-*.png"))
    if done.returncode != 0 or not shots:
        raise SessionFailed(f"weston-screenshooter took no picture: {done.stderr.strip()}")
    path = os.path.join(folder, "wayland.png")
    os.replace(shots[0], path)
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          timeout=STEP_SECONDS, check=True).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         timeout=STEP_SECONDS, check=True).stdout
    return int(size[0]), int(size[1]), rgb


def session(scratch, program_path, pictures):
    import pyatspi  # from python3-pyatspi

    runtime_dir = os.path.join(scratch, "runtime")
    os.mkdir(runtime_dir, 0o700)
    env = wayland_environment(runtime_dir)
    compositor = start_compositor(env, scratch)
    launcher, env = start_accessibility_bus(env, scratch)
    with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
        rate_file.write(b"17.5\r\n")
    program = start_program(program_path, scratch, env)
    try:
        app = wait_for("the program", lambda: the_application(pyatspi))
        wait_for("the main window", lambda: node_named(app, "frame", MAIN_TITLE))
        price = wait_for("the price box", lambda: node_named(app, "text", "Price (Ex Vat)"))
        total = node_named(app, "text", "Total Price")
        if not price.queryEditableText().setTextContents("100"):
            raise SessionFailed("setTextContents on the price box was refused")
        wait_for("the total of a price of 100",
                 lambda: True if text_of(total) == "117.5" else None)
        if program.poll() is not None:
            raise SessionFailed(f"corvalin exited with {program.returncode}")

        width, height, rgb = screenshot(env, pictures)
        pixels = [tuple(rgb[at:at + 3]) for at in range(0, len(rgb), 3)]
        # Most of the client area's designed window pixels are yellow. The shell may shade a
        # window that has no keyboard, so shades of the yellow count too.
        yellow = sum(1 for r, g, b in pixels
                     if abs(r - YELLOW[0]) <= 48 and abs(g - YELLOW[1]) <= 48 and b + 24 < min(r, g))
        if yellow < DESIGNED_CLIENT_WIDTH * DESIGNED_CLIENT_HEIGHT // 2:
            raise SessionFailed(f"only {yellow} yellow pixels on the {width} x {height} screen")
        black = sum(1 for pixel in pixels if pixel == (0, 0, 0))
        if black < 480:
            raise SessionFailed(f"no frame line on the screen ({black} black pixels)")
        expect("corvalin still running", program.poll(), None)
    finally:
        stop(program)
        stop(launcher)
        stop(compositor)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    require_accessibility_bus()
    require_tools("weston", "weston-screenshooter", "convert", "identify")
    program_path = os.path.abspath(sys.argv[1])
    pictures = os.path.abspath(sys.argv[2])
    os.makedirs(pictures, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"FAIL: stopped by signal {number}"))
    scratch = tempfile.mkdtemp(prefix="corvalin-wayland-")
    try:
        session(scratch, program_path, pictures)
    except SessionFailed as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for log in sorted(os.listdir(scratch)):
            path = os.path.join(scratch, log)
            if log.endswith((".out", ".log")) and os.path.getsize(path) > 0:
                print(f"--- {log}:\n{open(path, errors='replace').read()[-4000:]}", file=sys.stderr)
        sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed: on weston's headless back end, read over AT-SPI and seen in a screenshot")


if __name__ == "__main__":
    main()
