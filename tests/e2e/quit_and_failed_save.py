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

import functools
import os
import shutil
import signal
import subprocess
import sys

from desktop_harness import (click_exit, CLOSED, STEP_SECONDS, SessionFailed, alert_texts,
                             click_in_window, copy_focused_box, expect, find_window, focus,
                             main_with_scratch, press, rate_file, report_caption,
                             require_accessibility_bus, start_accessibility_bus, start_program,
                             stays_away, stop, type_text, until, wait_for_exit, wait_until_gone,
                             write_rate_file)

QUIT_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
STARTING_RATE = "17.5"
NEW_RATE = "20"
FAILED_SAVE = "The VAT rate could not be saved to Vat.dat: Is a directory."
# A rate that reads as the largest double, whose text in the rate box (15 digits) lies beyond it:
# the box's change handler reports an overflow as the window is made.
STARTUP_REPORT_RATE = "1.7976931348623157e308"
STARTUP_REPORT = "Floating point overflow."


class Program:
    """The program started in a folder of its own under `scratch`, its output in NAME.out there."""

    def __init__(self, scratch, env, program_path, name, rate=None, command=None,
                 stderr=subprocess.STDOUT, prepare=None):
        self.env, self.path, self.name = env, program_path, name
        self.folder = os.path.join(scratch, name)
        self.log = os.path.join(scratch, f"{name}.out")
        os.mkdir(self.folder)
        if rate is not None:
            write_rate_file(self.folder, rate)
        # What `prepare` made of the folder, to be looked at again at the end.
        self.prepared = prepare(self.folder) if prepare else None
        self.process = start_program(command or program_path, self.folder, env, self.log, stderr)
        self.caption = report_caption(program_path)
        self.window = None

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        stop(self.process)

    def shown(self):
        """Waits for the main window and gives it the keyboard, as no window manager runs: the
        price box has it first."""
        self.window = find_window(self.env, self.process)
        focus(self.env, self.window)
        return self

    def type_rate(self, rate):
        press(self.env, "shift+Tab")  # price -> rate box, back round the Tab order, all selected
        type_text(self.env, rate)
        # Barrier: the rate's keys are handled before anything that follows.
        expect("rate box", copy_focused_box(self.env), rate)

    def report(self):
        return find_window(self.env, self.process, self.caption)

    def report_says(self, what, sentence):
        """Waits for a report, and reads it as a screen reader does."""
        import pyatspi

        self.report()
        expect(what, alert_texts(pyatspi, self.path), [sentence])

    def close_report(self, last=False):
        """Gives the report the keyboard and closes it by its OK, then the main window the
        keyboard back; after the `last` report, the program ends."""
        focus(self.env, self.report())
        press(self.env, "Return")
        if not last:
            wait_until_gone(self.env, self.process, self.caption)
            if self.window:
                focus(self.env, self.window)

    def choose_exit(self):
        click_exit(self.env, self.window)

    def ends(self, what, by=None):
        """Sends the signal `by`, if any, and expects the program to exit 0."""
        if by is not None:
            self.process.send_signal(by)
        expect(f"exit code after {what}", wait_for_exit(self.process, what), 0)

    def files(self):
        return sorted(os.listdir(self.folder))

    def stderr_says(self, sentence):
        with open(self.log, errors="replace") as log:
            lines = log.read().splitlines()
        if sentence not in lines:
            raise SessionFailed(f"standard error says {lines!r}, not {sentence!r}")


def unsaveable(scratch, env, program_path, name):
    """The program started with no Vat.dat, which then becomes a folder: a rate typed from then on
    can't be saved."""
    program = Program(scratch, env, program_path, name).shown()
    os.mkdir(os.path.join(program.folder, "Vat.dat"))
    return program


def typed_and_not_saved(program):
    """Types a rate that can't be saved and closes the report of its save after the pause: the
    rate stays unsaved, so the exit saves it again. Only an edited rate is saved at the exit."""
    program.type_rate(NEW_RATE)
    program.close_report()


def unsaved_folder(program):
    expect("Vat.dat after the failed save", os.listdir(os.path.join(program.folder, "Vat.dat")), [])


def ended_by_a_signal_saves_the_rate(env, scratch, program_path, number):
    name = signal.Signals(number).name
    with Program(scratch, env, program_path, name, rate=STARTING_RATE).shown() as program:
        program.type_rate(NEW_RATE)
        program.ends(name, by=number)
        expect(f"Vat.dat after {name}", rate_file(program.folder), b"20\r\n")
        expect(f"files after {name}", program.files(), ["Vat.dat"])


def a_failed_save_at_exit_is_reported_in_the_box(env, scratch, program_path):
    with unsaveable(scratch, env, program_path, "exit") as program:
        typed_and_not_saved(program)
        program.choose_exit()
        program.report_says("the report's text", FAILED_SAVE)
        expect("program after the report came", program.process.poll(), None)
        program.close_report(last=True)
        program.ends("the report's OK")
        unsaved_folder(program)


def a_failed_save_on_a_signal_goes_to_standard_error(env, scratch, program_path):
    with unsaveable(scratch, env, program_path, "signal") as program:
        # At once: the save comes at the signal, or a second after the typing, whose report the
        # signal then closes; the sentence goes to standard error either way.
        program.type_rate(NEW_RATE)
        # A report box would keep the program running until the wait fails.
        program.ends("SIGTERM (a report box open?)", by=signal.SIGTERM)
        program.stderr_says(FAILED_SAVE)


def a_startup_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path):
    with Program(scratch, env, program_path, "startup", rate=STARTUP_REPORT_RATE) as program:
        program.report()
        program.ends("SIGTERM during the start-up report (still open?)", by=signal.SIGTERM)
        program.stderr_says(STARTUP_REPORT)


def a_failed_saves_report_closed_by_a_signal_goes_to_standard_error(env, scratch, program_path):
    with unsaveable(scratch, env, program_path, "exit-then-signal") as program:
        typed_and_not_saved(program)
        program.choose_exit()
        program.report()
        expect("program after the report came", program.process.poll(), None)
        program.ends("SIGTERM during the report (still open?)", by=signal.SIGTERM)
        program.stderr_says(FAILED_SAVE)
        unsaved_folder(program)


def a_closed_or_broken_standard_error_does_not_stop_the_program(env, scratch, program_path):
    read_end, write_end = os.pipe()
    # The reader is gone before the program writes a byte: every write gets EPIPE.
    os.close(read_end)
    # Without a runtime folder, Qt writes a warning to standard error as it starts.
    env = {key: value for key, value in env.items() if key != "XDG_RUNTIME_DIR"}
    for name, stderr in (("stderr-closed", CLOSED), ("stderr-broken-pipe", write_end)):
        with Program(scratch, env, program_path, name, stderr=stderr) as program:
            find_window(env, program.process)
            program.ends(f"SIGTERM ({name})", by=signal.SIGTERM)
            # Nobody typed a rate: the end writes none.
            expect(f"files after SIGTERM ({name})", program.files(), [])
    os.close(write_end)


def a_typed_rate_survives_a_kill(env, scratch, program_path):
    with Program(scratch, env, program_path, "kill", rate=STARTING_RATE).shown() as program:
        program.type_rate("21")
        # Saved a second after the last key, or as soon as the box is left.
        until(lambda: expect("Vat.dat after typing 21", rate_file(program.folder), b"21\r\n"))
        program.process.send_signal(signal.SIGKILL)
        program.process.wait(timeout=STEP_SECONDS)
        expect("Vat.dat after SIGKILL", rate_file(program.folder), b"21\r\n")
        expect("files after SIGKILL", program.files(), ["Vat.dat"])


def a_failing_save_while_typing_is_reported_once(env, scratch, program_path):
    with unsaveable(scratch, env, program_path, "typing") as program:
        program.type_rate("21")
        program.report_says("the report of the save after typing", FAILED_SAVE)
        program.close_report()
        # The same failure again after the next pause is not news.
        type_text(env, "5")
        stays_away(env, program.process, program.caption, 2.5)
        # The exit's save is the last word on the rate, and says so.
        program.choose_exit()
        program.close_report(last=True)
        program.ends("the report's OK")
        unsaved_folder(program)


def an_unreadable_rate_file_is_reported_and_kept(env, scratch, program_path, name, command,
                                                 make_file, reason, traced=False):
    """Started by `command(folder)` (under strace where `traced`) in a folder where `make_file` put
    a Vat.dat: the start-up report says why it could not be read, and after SIGTERM the file is as
    it was."""
    folder = os.path.join(scratch, name)
    with Program(scratch, env, program_path, name, command=command(folder),
                 prepare=make_file) as program:
        program.report_says(f"the start-up report ({name})",
                            f"The VAT rate could not be read from Vat.dat: {reason}.")
        program.close_report()
        find_window(env, program.process)
        if traced:
            # The program is strace's child; strace itself would only let go of it.
            pid = program.process.pid
            with open(f"/proc/{pid}/task/{pid}/children") as children:
                for child in children.read().split():
                    os.kill(int(child), signal.SIGTERM)
            program.ends(f"SIGTERM ({name})")
        else:
            program.ends(f"SIGTERM ({name})", by=signal.SIGTERM)
        expect(f"Vat.dat at the end ({name})", program.prepared(), True)
        expect(f"files at the end ({name})", program.files(), ["Vat.dat"])


def unreadable_rate_files(env, scratch, program_path):
    def a_folder(folder):
        path = os.path.join(folder, "Vat.dat")
        os.mkdir(path)
        return lambda: os.path.isdir(path) and os.listdir(path) == []

    def a_rate(folder):
        write_rate_file(folder, STARTING_RATE)
        return lambda: rate_file(folder) == STARTING_RATE.encode() + b"\r\n"

    strace = shutil.which("strace")
    cases = [
        ("unreadable-folder", lambda folder: [program_path], a_folder, "Is a directory", False,
         "Vat.dat a folder: reported at start, left as it was"),
    ]
    if strace:
        # The first read of Vat.dat fails as a failing disk's would; the file itself is whole.
        cases.append((
            "read-error",
            lambda folder: [strace, "-f", "-o", os.devnull, "-P", os.path.join(folder, "Vat.dat"),
                            "-e", "trace=read", "-e", "inject=read:error=EIO:when=1",
                            program_path],
            a_rate, "Input/output error", True,
            "a read error injected: reported at start, Vat.dat left as it was"))
    for name, command, made, reason, traced, passed in cases:
        an_unreadable_rate_file_is_reported_and_kept(env, scratch, program_path, name, command,
                                                     made, reason, traced)
        print(passed, flush=True)
    if not strace:
        print("no strace here: the injected read error is not tried", flush=True)


# Each step and what it showed once it passed; the steps after the bus read the report's text on
# the accessibility bus.
STEPS = [
    *((functools.partial(ended_by_a_signal_saves_the_rate, number=number),
       f"{signal.Signals(number).name}: the rate was saved") for number in QUIT_SIGNALS),
    (a_failed_save_on_a_signal_goes_to_standard_error,
     "SIGTERM: the failed save went to standard error"),
    (a_startup_report_closed_by_a_signal_goes_to_standard_error,
     "SIGTERM during the start-up report: it ended, the report on standard error"),
    (a_failed_saves_report_closed_by_a_signal_goes_to_standard_error,
     "SIGTERM during the failed save's report: it ended, the report on standard error"),
    (a_typed_rate_survives_a_kill, "SIGKILL after typing 21: Vat.dat holds 21"),
    (a_closed_or_broken_standard_error_does_not_stop_the_program,
     "standard error closed or a broken pipe: the window came and SIGTERM ended it"),
]
STEPS_ON_THE_BUS = [
    (a_failed_save_at_exit_is_reported_in_the_box, "Exit: the failed save was reported in the box"),
    (a_failing_save_while_typing_is_reported_once,
     "a save that failed while typing: reported once, and again at Exit"),
    # It says what it showed itself.
    (unreadable_rate_files, None),
]


def session(env, scratch, program_path):
    def take(steps, env):
        for step, shown in steps:
            step(env, scratch, program_path)
            if shown:
                print(shown, flush=True)

    take(STEPS, env)
    # Stopped, not killed, so that it takes the bus it started with it.
    launcher, env = start_accessibility_bus(env, scratch)
    try:
        take(STEPS_ON_THE_BUS, env)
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
