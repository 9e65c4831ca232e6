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

import os
import subprocess
import sys

from desktop import (SessionFailed, copy_focused_box, clipboard, expect, find_window, grab_window,
                     main_with_scratch, press, run, start_program, stop, type_text, until,
                     wait_for_exit, STEP_SECONDS)

STARTING_RATE_FILE = b"17.5\r\n"
PRICE = "100"
TOTAL_AT_STARTING_RATE = "117.5"
NEW_RATE = "20"
TOTAL_AT_NEW_RATE = "120"
# The rate is saved as the fewest digits that read back as it, followed by CR LF.
EXPECTED_RATE_FILE = b"20\r\n"

# A point inside "Exit", the menu bar's first item, from the client area's top left corner: the
# item is wider than 12 pixels and the bar taller than 10 in every Qt style at 96 dpi.
EXIT_ITEM_OFFSET = (12, 10)


def session(env, scratch, program_path, screenshot):
    with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
        rate_file.write(STARTING_RATE_FILE)
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)
        # No window manager runs, so nothing would give the window the keyboard: the program
        # activates on this focus, which puts the caret in the price box with its text selected.
        run(["xdotool", "windowfocus", "--sync", window], env)

        type_text(env, PRICE)
        press(env, "shift+Tab", "shift+Tab")  # price -> rate -> total, its whole text selected
        expect("total after typing the price", copy_focused_box(env), TOTAL_AT_STARTING_RATE)

        press(env, "Tab")  # total -> rate box, whole text selected, so typing replaces it
        type_text(env, NEW_RATE)
        clipboard(env)  # barrier: the rate keys are handled before the picture is taken
        # The repaint is queued behind the keys: the picture is taken once two grabs in a row agree.
        grabs = []

        def painted():
            picture = grab_window(env, window, screenshot)
            grabs.append(picture.region(0, 0, picture.width, picture.height))
            if len(grabs) < 2 or grabs[-1] != grabs[-2]:
                raise SessionFailed("the window was still being painted")
        until(painted)

        press(env, "shift+Tab")  # back to the total, which the rate's key release recalculated
        expect("total after typing the rate", copy_focused_box(env), TOTAL_AT_NEW_RATE)

        geometry = dict(
            line.split("=", 1)
            for line in run(["xdotool", "getwindowgeometry", "--shell", window], env).split()
        )
        x = int(geometry["X"]) + EXIT_ITEM_OFFSET[0]
        y = int(geometry["Y"]) + EXIT_ITEM_OFFSET[1]
        run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env)

        code = wait_for_exit(
            program, f"the click on Exit at ({x}, {y}) (a message box open, or the click missed)")
        expect("exit code", code, 0)
        with open(os.path.join(scratch, "Vat.dat"), "rb") as rate_file:
            expect("Vat.dat after exit", rate_file.read(), EXPECTED_RATE_FILE)
    finally:
        if program.poll() is None:
            subprocess.run(["import", "-window", "root", screenshot + ".failure.png"],
                           env=env, capture_output=True, timeout=STEP_SECONDS, check=False)
        stop(program)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program_path, screenshot = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    main_with_scratch(lambda scratch, display, env: session(env, scratch, program_path, screenshot))
    print(f"passed; screenshot in {screenshot}")


if __name__ == "__main__":
    main()
