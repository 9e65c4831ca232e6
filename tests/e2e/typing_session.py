#!/usr/bin/env python3
"""A person's session with the real program on a private X server.

Starts Xvfb and Corvalin in a scratch folder holding Vat.dat "17.5", types a price, reads the
total back through the clipboard, types a new rate, saves a screenshot, reads the recalculated
total, and leaves by the Exit menu. Passes when the process exits 0 and Vat.dat holds the new
rate byte for byte.

Usage: typing_session.py <corvalin executable> <screenshot path>

Every wait is bounded, so a lost keystroke or an unexpected message box fails the run with a
message and a screenshot of the whole screen instead of hanging it.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = "Corvalin - v1.1"
STARTING_RATE_FILE = b"17.5\r\n"
PRICE = "100"
TOTAL_AT_STARTING_RATE = "117.5"
NEW_RATE = "20"
TOTAL_AT_NEW_RATE = "120"
# The rate is saved like printf "%.6g" followed by CR LF.
EXPECTED_RATE_FILE = b"20\r\n"

# Generous, because the tests of the whole tree share two cores; none is reached when all is well.
SERVER_START_SECONDS = 15
WINDOW_APPEAR_SECONDS = 30
STEP_SECONDS = 10
EXIT_SECONDS = 15
# A point inside "Exit", the menu bar's first item, from the client area's top left corner: the
# item is wider than 12 pixels and the bar taller than 10 in every Qt style at 96 dpi.
EXIT_ITEM_OFFSET = (12, 10)


class SessionFailed(Exception):
    pass


def dies_with_this_script():
    """Runs in each child before it starts: the kernel ends the child when this script ends,
    however it ends, so no X server or program outlives a killed test."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)


def run(args, env, seconds=STEP_SECONDS):
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        raise SessionFailed(f"{' '.join(args)} did not finish within {seconds} s") from None
    if done.returncode != 0:
        raise SessionFailed(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def start_server(scratch):
    """Starts Xvfb on the first free display; it writes the number it took to the given fd."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         # Without it the server resets whenever its last client leaves, and refuses the
         # program if it connects just then (after an xdotool search that found nothing).
         "-noreset"],
        pass_fds=[write_end],
        preexec_fn=dies_with_this_script,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(scratch, "xvfb.log"), "wb"),
    )
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + SERVER_START_SECONDS
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([read_end], [], [], left)[0]:
            server.kill()
            raise SessionFailed(f"Xvfb gave no display number within {SERVER_START_SECONDS} s")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SessionFailed("Xvfb exited before it had a display: see xvfb.log")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


def find_window(env, program):
    """The id of the mapped main window, waiting until the program has shown it."""
    deadline = time.monotonic() + WINDOW_APPEAR_SECONDS
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise SessionFailed(f"corvalin exited with {program.returncode} before showing its window")
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
            env=env, capture_output=True, text=True, timeout=STEP_SECONDS,
        )
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    raise SessionFailed(f"no window named '{WINDOW_TITLE}' within {WINDOW_APPEAR_SECONDS} s")


def press(env, *keys):
    run(["xdotool", "key", "--delay", "60", *keys], env)


def type_text(env, text):
    run(["xdotool", "type", "--delay", "60", text], env)


def clipboard(env):
    """The clipboard's text. The program owns the clipboard after a copy, so reading it makes the
    program answer through its event loop, after the key events sent before: a barrier as well."""
    return run(["xclip", "-selection", "clipboard", "-out"], env)


def copy_focused_box(env):
    press(env, "ctrl+a", "ctrl+c")
    return clipboard(env)


def expect(what, seen, wanted):
    if seen != wanted:
        raise SessionFailed(f"{what}: expected {wanted!r}, saw {seen!r}")


def session(env, scratch, program_path, screenshot):
    program = subprocess.Popen(
        [program_path],
        cwd=scratch,
        env=env,
        preexec_fn=dies_with_this_script,
        stdout=open(os.path.join(scratch, "corvalin.out"), "wb"),
        stderr=subprocess.STDOUT,
    )
    try:
        window = find_window(env, program)
        # No window manager runs, so nothing would give the window the keyboard: the program
        # activates on this focus, which puts the caret in the price box with its text selected.
        run(["xdotool", "windowfocus", "--sync", window], env)

        type_text(env, PRICE)
        press(env, "Tab")  # price -> total, entered by Tab so its whole text is selected
        expect("total after typing the price", copy_focused_box(env), TOTAL_AT_STARTING_RATE)

        press(env, "Tab")  # total -> rate box, whole text selected, so typing replaces it
        type_text(env, NEW_RATE)
        clipboard(env)  # barrier: the rate keys are handled before the picture is taken
        time.sleep(0.5)  # the repaint is queued behind the keys
        run(["import", "-window", window, screenshot], env)

        press(env, "shift+Tab")  # back to the total, which the rate's key release recalculated
        expect("total after typing the rate", copy_focused_box(env), TOTAL_AT_NEW_RATE)

        geometry = dict(
            line.split("=", 1)
            for line in run(["xdotool", "getwindowgeometry", "--shell", window], env).split()
        )
        x = int(geometry["X"]) + EXIT_ITEM_OFFSET[0]
        y = int(geometry["Y"]) + EXIT_ITEM_OFFSET[1]
        run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env)

        try:
            code = program.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise SessionFailed(
                f"corvalin still runs {EXIT_SECONDS} s after the click on Exit at ({x}, {y}) "
                "(a message box open, or the click missed the menu item)"
            ) from None
        expect("exit code", code, 0)
        with open(os.path.join(scratch, "Vat.dat"), "rb") as rate_file:
            expect("Vat.dat after exit", rate_file.read(), EXPECTED_RATE_FILE)
    finally:
        if program.poll() is None:
            subprocess.run(["import", "-window", "root", screenshot + ".failure.png"],
                           env=env, capture_output=True, timeout=STEP_SECONDS)
        stop(program)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program_path, screenshot = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "xclip", "import"):
        if shutil.which(tool) is None:
            sys.exit(f"FAIL: {tool} is not installed (scripts/install-deps.sh installs it)")

    # ctest ends a test that overruns with a signal: turn it into an exit so the cleanup runs.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"FAIL: stopped by signal {number}"))
    scratch = tempfile.mkdtemp(prefix="corvalin-e2e-")
    server = None
    try:
        with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
            rate_file.write(STARTING_RATE_FILE)
        runtime_dir = os.path.join(scratch, "runtime")
        os.mkdir(runtime_dir, 0o700)

        server, display = start_server(scratch)
        env = {
            key: value for key, value in os.environ.items()
            if key not in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LANGUAGE")
        }
        # The C locale makes '.' the decimal separator that the typed texts use.
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", LANG="C.UTF-8",
                   XDG_RUNTIME_DIR=runtime_dir)

        session(env, scratch, program_path, screenshot)
        print(f"passed; screenshot in {screenshot}")
    except SessionFailed as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for log in ("corvalin.out", "xvfb.log"):
            path = os.path.join(scratch, log)
            if os.path.exists(path) and os.path.getsize(path) > 0:
                print(f"--- {log}:\n{open(path, errors='replace').read()}", file=sys.stderr)
        sys.exit(1)
    finally:
        stop(server)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
