"""A private desktop for the end-to-end tests: an X server, the program, and xdotool to drive it.

Every wait is bounded, so a lost keystroke or an unexpected message box fails the run with a
message instead of hanging it. Children die with the script that started them.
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
from xml.etree import ElementTree

# The version comes from the project's (the test's environment gives it).
WINDOW_TITLE = "Corvalin - v" + os.environ["CORVALIN_VERSION"]

# Generous, because the tests of the whole tree share two cores; none is reached when all is well.
SERVER_START_SECONDS = 15
WINDOW_APPEAR_SECONDS = 30
STEP_SECONDS = 10


def designed_client_size():
    """The main window's client area as its design (res/MainForm.ui) has it, in window pixels."""
    design = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res",
                          "MainForm.ui")
    rect = ElementTree.parse(design).find(
        ".//widget[@name='ClientArea']/property[@name='geometry']/rect")
    return int(rect.find("width").text), int(rect.find("height").text)


# The main window's client area as designed, in window pixels.
DESIGNED_CLIENT_WIDTH, DESIGNED_CLIENT_HEIGHT = designed_client_size()
EXIT_SECONDS = 15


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


def require_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            sys.exit(f"FAIL: {tool} is not installed (scripts/install-deps.sh installs it)")


def start_server(scratch, screen="1024x768x24"):
    """Starts Xvfb on the first free display; it writes the number it took to the given fd."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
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


def desktop_environment(display, runtime_dir):
    """The environment of a program on the private display, free of the caller's desktop."""
    env = {
        key: value for key, value in os.environ.items()
        if key not in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LANGUAGE")
    }
    # The C locale makes '.' the decimal separator that the typed texts use.
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", LANG="C.UTF-8",
               XDG_RUNTIME_DIR=runtime_dir)
    return env


def start_program(program_path, scratch, env, log_name="corvalin.out"):
    return subprocess.Popen(
        [program_path],
        cwd=scratch,
        env=env,
        preexec_fn=dies_with_this_script,
        stdout=open(os.path.join(scratch, log_name), "wb"),
        stderr=subprocess.STDOUT,
    )


def find_window(env, program, title=WINDOW_TITLE):
    """The id of the mapped window with this title, waiting until the program has shown it."""
    deadline = time.monotonic() + WINDOW_APPEAR_SECONDS
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise SessionFailed(f"corvalin exited with {program.returncode} before showing '{title}'")
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
            env=env, capture_output=True, text=True, timeout=STEP_SECONDS,
        )
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    raise SessionFailed(f"no window named '{title}' within {WINDOW_APPEAR_SECONDS} s")


def press(env, *keys):
    run(["xdotool", "key", "--delay", "60", *keys], env)


def click_in_window(env, window, x, y):
    """A left click at (x, y) from the window's top left corner."""
    geometry = dict(
        line.split("=", 1)
        for line in run(["xdotool", "getwindowgeometry", "--shell", window], env).split()
    )
    run(["xdotool", "mousemove", "--sync", str(int(geometry["X"]) + x),
         str(int(geometry["Y"]) + y), "click", "1"], env)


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


def until(check, seconds=STEP_SECONDS):
    """Runs `check` until it passes, at most `seconds` long, and returns what it returns: a check
    raises SessionFailed while what it looks for is not there yet, and the last failure is the
    one reported. So a test waits as long as a busy machine needs, and no longer."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except SessionFailed:
            if time.monotonic() >= deadline:
                raise
        time.sleep(0.1)


def stays_away(env, program, title, seconds):
    """Watches for `seconds` that no window with this title comes back; what is checked is an
    absence, which only a length of time can show."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if visible_windows(env, title):
            raise SessionFailed(f"the window '{title}' came back")
        if program.poll() is not None:
            raise SessionFailed(f"corvalin exited with {program.returncode}")
        time.sleep(0.1)


def wait_for_exit(program, what):
    try:
        return program.wait(timeout=EXIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise SessionFailed(f"corvalin still runs {EXIT_SECONDS} s after {what}") from None


def main_with_scratch(session, tools=("Xvfb", "xdotool", "xclip", "import"), screen="1024x768x24"):
    """Runs session(scratch, display, env) on a private X server in a scratch folder, turning a
    SessionFailed into a failing exit with the program's and the server's logs."""
    require_tools(*tools)
    # ctest ends a test that overruns with a signal: turn it into an exit so the cleanup runs.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"FAIL: stopped by signal {number}"))
    scratch = tempfile.mkdtemp(prefix="corvalin-e2e-")
    server = None
    try:
        runtime_dir = os.path.join(scratch, "runtime")
        os.mkdir(runtime_dir, 0o700)
        server, display = start_server(scratch, screen)
        session(scratch, display, desktop_environment(display, runtime_dir))
    except SessionFailed as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for log in sorted(os.listdir(scratch)):
            path = os.path.join(scratch, log)
            if log.endswith((".out", ".log")) and os.path.getsize(path) > 0:
                print(f"--- {log}:\n{open(path, errors='replace').read()}", file=sys.stderr)
        sys.exit(1)
    finally:
        stop(server)
        shutil.rmtree(scratch, ignore_errors=True)


# --- A desktop with a window manager, a theme and a scale -------------------------------------

def start_window_manager(env, scratch):
    """Starts openbox on the display and waits until it manages windows (it then announces itself
    on the root window), so that the program's windows get frames and the frames' rules."""
    manager = subprocess.Popen(
        ["openbox", "--sm-disable"],
        env=env,
        preexec_fn=dies_with_this_script,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(scratch, "openbox.log"), "wb"),
    )
    deadline = time.monotonic() + SERVER_START_SECONDS
    while time.monotonic() < deadline:
        if manager.poll() is not None:
            raise SessionFailed(f"openbox exited with {manager.returncode}: see openbox.log")
        if "window id #" in root_property(env, "_NET_SUPPORTING_WM_CHECK"):
            return manager
        time.sleep(0.1)
    raise SessionFailed(f"openbox did not start within {SERVER_START_SECONDS} s")


def dark_theme(env):
    """The environment of a program on a desktop with GTK's dark Adwaita theme, which Qt follows
    through its GTK platform theme."""
    return dict(env, QT_QPA_PLATFORMTHEME="gtk3", GTK_THEME="Adwaita:dark")


def root_property(env, name):
    done = subprocess.run(["xprop", "-root", name], env=env, capture_output=True, text=True,
                          timeout=STEP_SECONDS)
    return done.stdout


def window_property(env, window, name):
    """One property of a window as xprop prints it (after the '=' or ':'), or '' when unset."""
    text = run(["xprop", "-id", window, name], env)
    for separator in (" = ", ":"):
        if separator in text and "not found" not in text and "no such atom" not in text:
            return text.split(separator, 1)[1].strip()
    return ""


def frame_geometry(env, window):
    """(x, y, width, height) of the window with the frame the window manager drew around it."""
    info = run(["xwininfo", "-id", window], env)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    x, y = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
    width, height = int(fields["Width"]), int(fields["Height"])
    extents = window_property(env, window, "_NET_FRAME_EXTENTS")
    left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
    return x - left, y - top, width + left + right, height + top + bottom


def wait_until_gone(env, program, title, seconds=STEP_SECONDS):
    """Waits until no mapped window has this title."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               env=env, capture_output=True, text=True, timeout=STEP_SECONDS)
        if not found.stdout.split():
            return
        if program.poll() is not None:
            raise SessionFailed(f"corvalin exited with {program.returncode}")
        time.sleep(0.1)
    raise SessionFailed(f"the window '{title}' is still shown after {seconds} s")


def visible_windows(env, title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           env=env, capture_output=True, text=True, timeout=STEP_SECONDS)
    return found.stdout.split()


# --- Pictures of windows ------------------------------------------------------------------------

class Picture:
    """The pixels of a grabbed window, as (red, green, blue) triples."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self._pixels = width, height, pixels

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self._pixels[at:at + 3])

    def region(self, left, top, width, height):
        return [self.pixel(x, y)
                for y in range(max(0, top), min(self.height, top + height))
                for x in range(max(0, left), min(self.width, left + width))]


def grab_window(env, window, path):
    """Saves a picture of the window (without its frame) as a PNG, and returns its pixels."""
    run(["import", "-window", window, path], env)
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         timeout=STEP_SECONDS, check=True).stdout
    # A binary PPM: "P6", width, height, maximum, each followed by white space, then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SessionFailed(f"unexpected picture format from convert: {fields}")
    return Picture(int(fields[1]), int(fields[2]), ppm[at + 1:])


def relative_luminance(rgb):
    def channel(value):
        c = value / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    red, green, blue = (channel(v) for v in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast_ratio(first, second):
    """The contrast of two colours as the web's accessibility guidelines define it, 1 to 21."""
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def text_contrast(pixels):
    """The contrast of the text in a patch against the patch's background: the background is its
    commonest colour, the text the colour furthest from it (the core of a glyph's stroke, which
    antialiasing leaves in the text's own colour)."""
    counts = {}
    for rgb in pixels:
        counts[rgb] = counts.get(rgb, 0) + 1
    background = max(counts, key=counts.get)
    return max(contrast_ratio(rgb, background) for rgb in counts), background


def window_origin(env, window):
    """The screen position of the window's top left corner, inside its frame."""
    info = run(["xwininfo", "-id", window], env)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])


def window_size(env, window):
    """(width, height) of the window inside its frame."""
    info = run(["xwininfo", "-id", window], env)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(fields["Width"]), int(fields["Height"])


def narrow_to_design(env, window, designed_width=DESIGNED_CLIENT_WIDTH):
    """Brings the main window to its designed width, its least, where the places a session
    clicks and reads by the design hold: it opens wider, to show everyday amounts whole."""
    _, height = window_size(env, window)
    run(["xdotool", "windowsize", window, str(designed_width), str(height)], env)
    until(lambda: expect("the main window's width", window_size(env, window)[0], designed_width))


def activate(env, window, spot, seconds=STEP_SECONDS):
    """Gives the window the keyboard as a person does, by a click at `spot` (a point of the window
    where a click changes nothing else), clicking again now and then until the window manager has
    made it the active window."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        x, y = window_origin(env, window)
        run(["xdotool", "mousemove", str(x + spot[0]), str(y + spot[1]), "click", "1"],
            env)
        for _ in range(10):
            active = subprocess.run(["xdotool", "getactivewindow"], env=env,
                                    capture_output=True, text=True,
                                    timeout=STEP_SECONDS).stdout.strip()
            if active == window:
                return
            time.sleep(0.1)
    name = subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True,
                          text=True, timeout=STEP_SECONDS).stdout.strip()
    raise SessionFailed(f"the window '{name}' ({window}) did not become active within {seconds} s")


ACCESSIBILITY_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def require_accessibility_bus():
    """The accessibility tests run under a D-Bus session of their own (the test command starts
    them under dbus-run-session), where the AT-SPI bus launcher registers."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("FAIL: no D-Bus session: run this under dbus-run-session")
    if not os.access(ACCESSIBILITY_BUS_LAUNCHER, os.X_OK):
        sys.exit(f"FAIL: {ACCESSIBILITY_BUS_LAUNCHER} is missing "
                 "(scripts/install-deps.sh installs at-spi2-core)")


def start_accessibility_bus(env, scratch):
    """The bus the program's widgets announce themselves on, and the environment in which the
    program exposes them there. Stop the launcher, rather than kill it, so it takes its bus along."""
    launcher = subprocess.Popen(
        [ACCESSIBILITY_BUS_LAUNCHER, "--launch-immediately"],
        env=env,
        preexec_fn=dies_with_this_script,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(scratch, "at-spi.log"), "wb"),
    )
    def registered():
        # The launcher registers its bus on the session bus as it starts.
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            env=env, capture_output=True, text=True, timeout=STEP_SECONDS)
        if "boolean true" not in answer.stdout:
            raise SessionFailed("the accessibility bus launcher did not register on the session bus")
    until(registered)
    return launcher, dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
