#!/usr/bin/env python3
"""The ways out of the real program that are not a click on Exit, and a save that fails.

1. Ended by SIGTERM, SIGINT or SIGHUP, as a desktop session's end, a terminal's Ctrl+C or its
   closing would end it: the program saves the rate typed into the rate box and exits 0.
2. Left by the Exit menu with a typed rate that Vat.dat cannot take (a folder of that name made
   after the start, which not even root can replace with a file): the report of the save after the
   pause is closed, and at Exit the error report names the file and the reason again; after its OK
   the program exits 0, the folder untouched.
3. The same failure on the way out by SIGTERM: no box, since nobody may be there to close it; the
   sentence goes to standard error and the program exits 0.
4. A SIGTERM while a report is open, at start or after a failed save: the report is closed, its
   sentence goes to standard error, and the program ends as it would without the report.
5. Started with standard error closed, or with it a pipe whose reader has gone: the window appears
   all the same, and SIGTERM ends the program, which writes no Vat.dat: nobody typed a rate.
6. A typed rate is on the disk a moment after the typing stops, so SIGKILL keeps it; a save that
   fails then is reported once, not at every pause.
7. A Vat.dat that can't be read at start (a folder; a read that fails, injected with strace where
   it is installed) is reported with its reason and left as it was at the end.

The report's text is read the way a screen reader reads it, over the accessibility bus (AT-SPI),
so the script runs under a D-Bus session of its own, with the system's Python, which has pyatspi.

Usage: dbus-run-session -- /usr/bin/python3 quit_and_failed_save.py <corvalin executable>
"""

import os
import shutil
import signal
import subprocess
import sys
import time

from desktop import (copy_focused_box, click_in_window, dies_with_this_script, expect,
                     find_window, main_with_scratch, press, run, start_program, stays_away, stop,
                     type_text, until, wait_for_exit, wait_until_gone, require_accessibility_bus,
                     start_accessibility_bus, SessionFailed, STEP_SECONDS)

QUIT_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
STARTING_RATE_FILE = b"17.5\r\n"
NEW_RATE = "20"
SAVED_RATE_FILE = b"20\r\n"
FAILED_SAVE = "The VAT rate could not be saved to Vat.dat: Is a directory."
# The report's caption: the executable's name, its first letter as it is, the rest in lower case.
REPORT_TITLE = "corvalin"


def report_texts(program_name):
    """The labels of the program's open alert, as a screen reader would read them."""
    import pyatspi

    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is None or application.name != program_name:
                continue
            for window in application:
                if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                    return [child.name for child in window if child.getRole() == pyatspi.ROLE_LABEL]
        time.sleep(0.2)
    raise SessionFailed(f"no report of {program_name} on the accessibility bus")
# A point inside "Exit", the menu bar's first item, from the client area's top left corner.
EXIT_ITEM_OFFSET = (12, 10)


def started_in(scratch, env, program_path, log_name):
    program = start_program(program_path, scratch, env, log_name)
    window = find_window(env, program)
    # No window manager runs: the window takes the keyboard on this focus, the price box first.
    run(["xdotool", "windowfocus", "--sync", window], env)
    return program, window


def type_rate(env, rate):
    press(env, "shift+Tab")  # price -> rate box, back round the Tab order, its whole text selected
    type_text(env, rate)
    # Barrier: the rate's keys are handled before anything that follows.
    expect("rate box", copy_focused_box(env), rate)


def log_of(scratch, log_name):
    with open(os.path.join(scratch, log_name), errors="replace") as log:
        return log.read()


def ended_by_a_signal_saves_the_rate(env, scratch, program_path, number):
    name = signal.Signals(number).name
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    with open(os.path.join(folder, "Vat.dat"), "wb") as rate_file:
        rate_file.write(STARTING_RATE_FILE)
    program, _ = started_in(folder, env, program_path, f"../{name}.out")
    try:
        type_rate(env, NEW_RATE)
        program.send_signal(number)
        expect(f"exit code after {name}", wait_for_exit(program, name), 0)
        with open(os.path.join(folder, "Vat.dat"), "rb") as rate_file:
            expect(f"Vat.dat after {name}", rate_file.read(), SAVED_RATE_FILE)
        expect(f"files after {name}", sorted(os.listdir(folder)), ["Vat.dat"])
    finally:
        stop(program)


def started_then_unsaveable(scratch, name, env, program_path):
    """The program started in a folder of its own with no Vat.dat, which then becomes a folder: a
    rate typed from then on can't be saved."""
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    program, window = started_in(folder, env, program_path, f"../{name}.out")
    os.mkdir(os.path.join(folder, "Vat.dat"))
    return folder, program, window


def typed_and_not_saved(env, program, window):
    """Types a rate that can't be saved and closes the report of its save after the pause: the
    rate stays unsaved, so the exit saves it again. Only an edited rate is saved at the exit."""
    type_rate(env, NEW_RATE)
    box = find_window(env, program, REPORT_TITLE)
    run(["xdotool", "windowfocus", "--sync", box], env)
    press(env, "Return")
    wait_until_gone(env, program, REPORT_TITLE)
    run(["xdotool", "windowfocus", "--sync", window], env)


def a_failed_save_at_exit_is_reported_in_the_box(env, scratch, program_path):
    folder, program, window = started_then_unsaveable(scratch, "exit", env, program_path)
    try:
        typed_and_not_saved(env, program, window)
        # The pointer may rest on Exit from an earlier session, where `mousemove --sync` would
        # wait for a move forever.
        run(["xdotool", "mousemove", "0", "0"], env)
        click_in_window(env, window, *EXIT_ITEM_OFFSET)
        box = find_window(env, program, REPORT_TITLE)
        expect("the report's text", report_texts(os.path.basename(program_path)), [FAILED_SAVE])
        expect("program after the report came", program.poll(), None)
        run(["xdotool", "windowfocus", "--sync", box], env)
        press(env, "Return")
        expect("exit code after the report's OK", wait_for_exit(program, "the report's OK"), 0)
        expect("Vat.dat after the failed save", os.listdir(os.path.join(folder, "Vat.dat")), [])
    finally:
        stop(program)


def a_failed_save_on_a_signal_goes_to_standard_error(env, scratch, program_path):
    _, program, _ = started_then_unsaveable(scratch, "signal", env, program_path)
    try:
        # At once: the save comes at the signal, or a second after the typing, whose report the
        # signal then closes; the sentence goes to standard error either way.
        type_rate(env, NEW_RATE)
        program.send_signal(signal.SIGTERM)
        # A report box would keep the program running until the wait fails.
        expect("exit code after SIGTERM", wait_for_exit(program, "SIGTERM (a report box open?)"), 0)
        lines = log_of(scratch, "signal.out").splitlines()
        if FAILED_SAVE not in lines:
            raise SessionFailed(f"standard error says {lines!r}, not {FAILED_SAVE!r}")
    finally:
        stop(program)


# A rate that reads as the largest double, whose text in the rate box (15 digits) lies beyond it:
# the box's change handler reports an overflow as the window is made.
STARTUP_REPORT_RATE_FILE = b"1.7976931348623157e308\r\n"
STARTUP_REPORT = "Floating point overflow."


def expect_on_standard_error(scratch, log_name, sentence):
    lines = log_of(scratch, log_name).splitlines()
    if sentence not in lines:
        raise SessionFailed(f"standard error says {lines!r}, not {sentence!r}")


def a_startup_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path):
    folder = os.path.join(scratch, "startup")
    os.mkdir(folder)
    with open(os.path.join(folder, "Vat.dat"), "wb") as rate_file:
        rate_file.write(STARTUP_REPORT_RATE_FILE)
    program = start_program(program_path, folder, env, "../startup.out")
    try:
        find_window(env, program, REPORT_TITLE)
        program.send_signal(signal.SIGTERM)
        expect("exit code after SIGTERM during the start-up report",
               wait_for_exit(program, "SIGTERM (the start-up report still open?)"), 0)
        expect_on_standard_error(scratch, "startup.out", STARTUP_REPORT)
    finally:
        stop(program)


def a_failed_saves_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path):
    folder, program, window = started_then_unsaveable(scratch, "exit-then-signal", env,
                                                      program_path)
    try:
        typed_and_not_saved(env, program, window)
        run(["xdotool", "mousemove", "0", "0"], env)
        click_in_window(env, window, *EXIT_ITEM_OFFSET)
        # Away again: a later `mousemove --sync` to the same spot would wait for a move forever.
        run(["xdotool", "mousemove", "0", "0"], env)
        find_window(env, program, REPORT_TITLE)
        expect("program after the report came", program.poll(), None)
        program.send_signal(signal.SIGTERM)
        expect("exit code after SIGTERM during the report",
               wait_for_exit(program, "SIGTERM (the report still open?)"), 0)
        expect_on_standard_error(scratch, "exit-then-signal.out", FAILED_SAVE)
        expect("Vat.dat after the failed save", os.listdir(os.path.join(folder, "Vat.dat")), [])
    finally:
        stop(program)


def started_with_standard_error(env, scratch, program_path, name, stderr):
    """The program with stdout in a log and stderr as given; None closes it, as `2>&-` does."""
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    # Without a runtime folder, Qt writes a warning to standard error as it starts.
    env = {key: value for key, value in env.items() if key != "XDG_RUNTIME_DIR"}

    def prepare():
        dies_with_this_script()
        if stderr is None:
            os.close(2)

    return subprocess.Popen([program_path], cwd=folder, env=env, preexec_fn=prepare,
                            stdout=open(os.path.join(scratch, f"{name}.out"), "wb"),
                            stderr=stderr), folder


def a_closed_or_broken_standard_error_does_not_stop_the_program(env, scratch, program_path):
    read_end, write_end = os.pipe()
    # The reader is gone before the program writes a byte: every write gets EPIPE.
    os.close(read_end)
    for name, stderr in (("stderr-closed", None), ("stderr-broken-pipe", write_end)):
        program, folder = started_with_standard_error(env, scratch, program_path, name, stderr)
        try:
            find_window(env, program)
            program.send_signal(signal.SIGTERM)
            expect(f"exit code after SIGTERM ({name})", wait_for_exit(program, f"SIGTERM ({name})"),
                   0)
            # Nobody typed a rate: the end writes none.
            expect(f"files after SIGTERM ({name})", os.listdir(folder), [])
        finally:
            stop(program)
    os.close(write_end)


def rate_file_of(folder):
    with open(os.path.join(folder, "Vat.dat"), "rb") as rate_file:
        return rate_file.read()


def a_typed_rate_survives_a_kill(env, scratch, program_path):
    folder = os.path.join(scratch, "kill")
    os.mkdir(folder)
    with open(os.path.join(folder, "Vat.dat"), "wb") as rate_file:
        rate_file.write(STARTING_RATE_FILE)
    program, _ = started_in(folder, env, program_path, "../kill.out")
    try:
        type_rate(env, "21")
        # Saved a second after the last key, or as soon as the box is left.
        until(lambda: expect("Vat.dat after typing 21", rate_file_of(folder), b"21\r\n"))
        program.send_signal(signal.SIGKILL)
        program.wait(timeout=STEP_SECONDS)
        expect("Vat.dat after SIGKILL", rate_file_of(folder), b"21\r\n")
        expect("files after SIGKILL", sorted(os.listdir(folder)), ["Vat.dat"])
    finally:
        stop(program)


def a_failing_save_while_typing_is_reported_once(env, scratch, program_path):
    folder, program, window = started_then_unsaveable(scratch, "typing", env, program_path)
    try:
        type_rate(env, "21")
        box = find_window(env, program, REPORT_TITLE)
        expect("the report of the save after typing", report_texts(os.path.basename(program_path)),
               [FAILED_SAVE])
        run(["xdotool", "windowfocus", "--sync", box], env)
        press(env, "Return")
        wait_until_gone(env, program, REPORT_TITLE)
        # The same failure again after the next pause is not news.
        run(["xdotool", "windowfocus", "--sync", window], env)
        type_text(env, "5")
        stays_away(env, program, REPORT_TITLE, 2.5)
        # The exit's save is the last word on the rate, and says so. The pointer may rest on Exit
        # from an earlier session, where `mousemove --sync` would wait for a move forever.
        run(["xdotool", "mousemove", "0", "0"], env)
        click_in_window(env, window, *EXIT_ITEM_OFFSET)
        box = find_window(env, program, REPORT_TITLE)
        run(["xdotool", "windowfocus", "--sync", box], env)
        press(env, "Return")
        expect("exit code after the report's OK", wait_for_exit(program, "the report's OK"), 0)
        expect("Vat.dat after the failed saves", os.listdir(os.path.join(folder, "Vat.dat")), [])
    finally:
        stop(program)


def an_unreadable_rate_file_is_reported_and_kept(env, scratch, program_path, name, command,
                                                 make_file, reason, traced=False):
    """Started by `command(folder)` (under strace where `traced`) in a folder where `make_file` put
    a Vat.dat: the start-up report says why it could not be read, and after SIGTERM the file is as
    it was."""
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    kept = make_file(os.path.join(folder, "Vat.dat"))
    program = subprocess.Popen(command(folder), cwd=folder, env=env, preexec_fn=dies_with_this_script,
                               stdout=open(os.path.join(scratch, f"{name}.out"), "wb"),
                               stderr=subprocess.STDOUT)
    try:
        box = find_window(env, program, REPORT_TITLE)
        expect(f"the start-up report ({name})", report_texts(os.path.basename(program_path)),
               [f"The VAT rate could not be read from Vat.dat: {reason}."])
        run(["xdotool", "windowfocus", "--sync", box], env)
        press(env, "Return")
        find_window(env, program)
        if traced:
            # The program is strace's child; strace itself would only let go of it.
            with open(f"/proc/{program.pid}/task/{program.pid}/children") as children:
                for pid in children.read().split():
                    os.kill(int(pid), signal.SIGTERM)
        else:
            program.send_signal(signal.SIGTERM)
        expect(f"exit code ({name})", wait_for_exit(program, f"SIGTERM ({name})"), 0)
        expect(f"Vat.dat at the end ({name})", kept(), True)
        expect(f"files at the end ({name})", sorted(os.listdir(folder)), ["Vat.dat"])
    finally:
        stop(program)


def unreadable_rate_files(env, scratch, program_path):
    def a_folder(path):
        os.mkdir(path)
        return lambda: os.path.isdir(path) and os.listdir(path) == []

    def a_rate(path):
        with open(path, "wb") as rate_file:
            rate_file.write(STARTING_RATE_FILE)
        return lambda: rate_file_of(os.path.dirname(path)) == STARTING_RATE_FILE

    an_unreadable_rate_file_is_reported_and_kept(env, scratch, program_path, "unreadable-folder",
                                                 lambda folder: [program_path], a_folder,
                                                 "Is a directory")
    print("Vat.dat a folder: reported at start, left as it was", flush=True)
    strace = shutil.which("strace")
    if strace is None:
        print("no strace here: the injected read error is not tried", flush=True)
        return
    # The first read of Vat.dat fails as a failing disk's would; the file itself is whole.
    def command(folder):
        return [strace, "-f", "-o", os.devnull, "-P", os.path.join(folder, "Vat.dat"),
                "-e", "trace=read", "-e", "inject=read:error=EIO:when=1", program_path]

    an_unreadable_rate_file_is_reported_and_kept(env, scratch, program_path, "read-error", command,
                                                 a_rate, "Input/output error", traced=True)
    print("a read error injected: reported at start, Vat.dat left as it was", flush=True)


def session(env, scratch, program_path):
    for number in QUIT_SIGNALS:
        ended_by_a_signal_saves_the_rate(env, scratch, program_path, number)
        print(f"{signal.Signals(number).name}: the rate was saved", flush=True)
    a_failed_save_on_a_signal_goes_to_standard_error(env, scratch, program_path)
    print("SIGTERM: the failed save went to standard error", flush=True)
    a_startup_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path)
    print("SIGTERM during the start-up report: it ended, the report on standard error", flush=True)
    a_failed_saves_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path)
    print("SIGTERM during the failed save's report: it ended, the report on standard error",
          flush=True)
    a_typed_rate_survives_a_kill(env, scratch, program_path)
    print("SIGKILL after typing 21: Vat.dat holds 21", flush=True)
    a_closed_or_broken_standard_error_does_not_stop_the_program(env, scratch, program_path)
    print("standard error closed or a broken pipe: the window came and SIGTERM ended it",
          flush=True)
    # Stopped, not killed, so that it takes the bus it started with it.
    launcher, env = start_accessibility_bus(env, scratch)
    try:
        a_failed_save_at_exit_is_reported_in_the_box(env, scratch, program_path)
        print("Exit: the failed save was reported in the box", flush=True)
        a_failing_save_while_typing_is_reported_once(env, scratch, program_path)
        print("a save that failed while typing: reported once, and again at Exit", flush=True)
        unreadable_rate_files(env, scratch, program_path)
    finally:
        stop(launcher)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program_path = os.path.abspath(sys.argv[1])
    require_accessibility_bus()
    main_with_scratch(lambda scratch, display, env: session(env, scratch, program_path),
                      tools=("Xvfb", "xdotool", "xclip"))
    print("passed")


if __name__ == "__main__":
    main()
