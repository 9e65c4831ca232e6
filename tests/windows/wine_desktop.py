"""The Windows program on a private desktop: Xvfb, openbox, wine, xdotool for the keys, and the
probe (tests/win32/Probe.cpp) that reads the windows from another process in the same prefix.

The wine prefix is made once per test run (prefix.py) and shared by the tests, which run one at a
time; each test stops the prefix's wine server when it ends, so the next starts on its own display.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop  # noqa: E402
from desktop import SessionFailed  # noqa: E402,F401

# Generous: wine starts slowly on a loaded machine; none is reached when all is well.
WINDOW_APPEAR_SECONDS = 60
STEP_SECONDS = 15
EXIT_SECONDS = 20
PROBE_SECONDS = 8


def wine_environment(env, prefix, language="C.UTF-8"):
    """The environment of a Windows program in the shared prefix; wine takes the user's locale
    from LANG."""
    env = dict(env, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LANG=language)
    env.pop("LC_ALL", None)
    return env


class WindowsSession:
    """The program started in a folder of its own, and the probe that reads it."""

    def __init__(self, program, probe, scratch, env, folder="work"):
        self.program_path = program
        self.probe_path = probe
        self.env = env
        self.folder = os.path.join(scratch, folder)
        os.makedirs(self.folder, exist_ok=True)
        self.process = None
        self.log = os.path.join(scratch, f"{folder}.out")

    def launch(self):
        """Starts the program and returns at once."""
        self.process = subprocess.Popen(
            ["wine", self.program_path], cwd=self.folder, env=self.env,
            preexec_fn=desktop.dies_with_this_script,
            stdout=open(self.log, "wb"), stderr=subprocess.STDOUT)

    def start(self):
        """Starts the program and waits until its window is shown and has the keyboard."""
        self.launch()
        state = self.wait_for(lambda s: s["main"] and s["main"]["visible"] and s["active"],
                              "the main window", WINDOW_APPEAR_SECONDS)
        self.wait_for_keyboard(state["main"]["caption"])
        return state

    def wait_for_keyboard(self, title):
        """Waits until the window manager has given the window the keyboard: keys typed before
        that go nowhere."""
        window = desktop.find_window(self.env, self.process, title)
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            active = desktop.root_property(self.env, "_NET_ACTIVE_WINDOW")
            if active.strip().endswith(hex(int(window))):
                return
            time.sleep(0.1)
        raise SessionFailed(f"the window manager never gave '{title}' the keyboard")

    def state(self, seconds=STEP_SECONDS):
        """What the probe reads now: the boxes, the focus, the windows, any open report. A probe
        that finds the program busy (starting up, or wine starting its services) asks again."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                # A probe caught in wine's start of its services now and then waits for good:
                # it is ended and asked again.
                done = subprocess.run(["wine", self.probe_path, "state"], env=self.env,
                                      capture_output=True, text=True,
                                      timeout=min(seconds, PROBE_SECONDS))
                if done.returncode == 0:
                    return json.loads(done.stdout)
                failure = f"the probe failed ({done.returncode}): {done.stderr.strip()}"
            except subprocess.TimeoutExpired:
                failure = f"the probe did not answer within {PROBE_SECONDS} s"
            if time.monotonic() > deadline:
                raise SessionFailed(failure)
            time.sleep(0.5)

    def wait_for(self, condition, what, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        state = None
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise SessionFailed(f"corvalin.exe exited with {self.process.returncode} "
                                    f"while waiting for {what}")
            state = self.state(seconds)
            if condition(state):
                return state
            time.sleep(0.2)
        raise SessionFailed(f"no {what} within {seconds} s; the probe last saw {state}")

    def stays(self, condition, what, seconds):
        """Watches for `seconds` that `condition` holds at every look: an absence, which only a
        length of time can show."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            state = self.state()
            if not condition(state):
                raise SessionFailed(f"{what} did not hold; the probe saw {state}")
            time.sleep(0.1)

    def end_session(self):
        done = subprocess.run(["wine", self.probe_path, "end-session"], env=self.env,
                              capture_output=True, text=True, timeout=STEP_SECONDS)
        return json.loads(done.stdout)

    def frames(self):
        """The frames of every main window on the desktop, and the work area."""
        done = subprocess.run(["wine", self.probe_path, "frames"], env=self.env,
                              capture_output=True, text=True, timeout=STEP_SECONDS, check=True)
        return json.loads(done.stdout)

    def paste(self, box):
        """Sends the box WM_PASTE from another process, over the box's whole text."""
        subprocess.run(["wine", self.probe_path, "paste", box], env=self.env, capture_output=True,
                       text=True, timeout=STEP_SECONDS, check=True)

    def copy(self, text):
        """Puts `text` on the clipboard as an X program copies it, and waits until Windows
        programs read it there: wine takes in a copy from X a moment after it is made."""
        subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=text.encode(),
                       env=self.env, timeout=STEP_SECONDS, check=True)
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            done = subprocess.run(["wine", self.probe_path, "clipboard"], env=self.env,
                                  capture_output=True, text=True, timeout=PROBE_SECONDS)
            seen = json.loads(done.stdout)["text"] if done.returncode == 0 else None
            if seen == text:
                return
            if time.monotonic() > deadline:
                raise SessionFailed(f"the Windows clipboard holds {seen!r}, "
                                    f"not the copied {text!r}")
            time.sleep(0.2)

    def rest_mouse(self, x, y):
        """Moves the pointer to (x, y) on the screen and leaves it there."""
        desktop.run(["xdotool", "mousemove", str(x), str(y)], self.env)

    def resize_width(self, title, width):
        """Gives the window's client area this width, keeping its height, as dragging its side
        does."""
        window = desktop.find_window(self.env, self.process, title)
        geometry = dict(line.split("=", 1) for line in
                        desktop.run(["xdotool", "getwindowgeometry", "--shell", window],
                                    self.env).split())
        desktop.run(["xdotool", "windowsize", "--sync", window, str(width), geometry["HEIGHT"]],
                    self.env)

    def wait_for_exit(self, what):
        try:
            return self.process.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise SessionFailed(f"corvalin.exe still runs {EXIT_SECONDS} s after {what}") from None

    def rate_file(self):
        path = os.path.join(self.folder, "Vat.dat")
        return open(path, "rb").read() if os.path.exists(path) else None

    def press(self, *keys):
        desktop.press(self.env, *keys)

    def type(self, text):
        desktop.type_text(self.env, text)

    def screenshot(self, path):
        """The screen once it is painted: its pixels are read until two reads in a row are the
        same, and then kept."""
        previous = None
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            pixels = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                                    env=self.env, capture_output=True, timeout=STEP_SECONDS,
                                    check=True).stdout
            if pixels == previous or time.monotonic() > deadline:
                break
            previous = pixels
        desktop.run(["import", "-window", "root", path], self.env)

    def stop(self):
        desktop.stop(self.process)


def stop_wine(env):
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=STEP_SECONDS)
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=STEP_SECONDS)


def run(session, language="C.UTF-8", screen="1024x768x24"):
    """Runs session(scratch, env, program, probe) on a private desktop with a window manager.
    Arguments: PROGRAM PROBE PREFIX."""
    program, probe, prefix = sys.argv[1:4]

    def on_desktop(scratch, display, env):
        env = wine_environment(env, prefix, language)
        desktop.start_window_manager(env, scratch)
        try:
            session(scratch, env, program, probe)
        finally:
            stop_wine(env)

    desktop.main_with_scratch(on_desktop, screen=screen,
                              tools=("Xvfb", "xdotool", "xclip", "openbox", "wine", "import"))


def boxes_of(state, names):
    return [state["boxes"][name] for name in names]
