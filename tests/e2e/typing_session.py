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
import sys

from desktop_harness import (click_exit, click_in_window, clipboard, copy_focused_box, expect,
                             find_window, focus, grab_when_painted, main_with_scratch, press,
                             rate_file, run, start_program, stop, type_text, wait_for_exit,
                             write_rate_file)

PRICE = "100"
TOTAL_AT_STARTING_RATE = "117.5"
NEW_RATE = "20"
TOTAL_AT_NEW_RATE = "120"
# The rate is saved as the fewest digits that read back as it, followed by CR LF.
EXPECTED_RATE_FILE = b"20\r\n"


def session(env, scratch, program_path, screenshot):
    write_rate_file(scratch, "17.5")
    program = start_program(program_path, scratch, env, os.path.join(scratch, "corvalin.out"))
    try:
        window = find_window(env, program)
        # No window manager runs, so nothing would give the window the keyboard: the program
        # activates on this focus, which puts the caret in the price box with its text selected.
        focus(env, window)

        type_text(env, PRICE)
        press(env, "shift+Tab", "shift+Tab")  # price -> rate -> total, its whole text selected
        expect("total after typing the price", copy_focused_box(env), TOTAL_AT_STARTING_RATE)

        press(env, "Tab")  # total -> rate box, whole text selected, so typing replaces it
        type_text(env, NEW_RATE)
        clipboard(env)  # barrier: the rate keys are handled before the picture is taken
        # The repaint is queued behind the keys.
        grab_when_painted(env, window, screenshot)

        press(env, "shift+Tab")  # back to the total, which the rate's key release recalculated
        expect("total after typing the rate", copy_focused_box(env), TOTAL_AT_NEW_RATE)

        click_exit(env, window)
        code = wait_for_exit(
            program, "Exit from the File menu opened by a click (a message box open, or the click "
                     "missed)")
        expect("exit code", code, 0)
        expect("Vat.dat after exit", rate_file(scratch), EXPECTED_RATE_FILE)
    finally:
        if program.poll() is None:
            run(["import", "-window", "root", screenshot + ".failure.png"], env, check=False)
        stop(program)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program_path, screenshot = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    main_with_scratch(lambda scratch, display, env: session(env, scratch, program_path, screenshot))
    print(f"passed; screenshot in {screenshot}")


if __name__ == "__main__":
    main()
