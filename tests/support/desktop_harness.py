"""What the desktop tests share: a private desktop, the program on it, and the ways a person and a
screen reader drive and read it.

- the desktop: Xvfb (with openbox where a window manager is wanted), or weston for Wayland;
- the program: the Qt program, or the Windows program under wine with its probe
  (tests/win32/Probe.cpp), which reads the windows from another process;
- keys, text and clicks with xdotool, the clipboard with xclip, pictures with ImageMagick, the
  accessibility tree over AT-SPI;
- what the build describes: the designs (res/describe-designs.py writes them as JSON,
  CORVALIN_DESIGNS) and the texts the program shows as the shell makes them
  (tests/support/program_texts.cpp, CORVALIN_PROGRAM_TEXTS), so that no test spells them again.

Every wait is a wait for a condition, bounded, so a lost keystroke or an unexpected message box
fails the run with a message instead of hanging it; only an absence is watched for a length of
time. Children die with the script that started them.
"""

import ctypes
import functools
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Generous, because the tests of the whole tree share two cores; none is reached when all is well.
SERVER_START_SECONDS = 15
WINDOW_APPEAR_SECONDS = 30
STEP_SECONDS = 10
EXIT_SECONDS = 15
TREE_SECONDS = 20

# A point inside "File", the menu bar's first menu, from the window's top left corner: the title is
# wider than 12 pixels and the bar taller than 10 in every Qt style at 96 dpi.
FILE_MENU_SPOT = (12, 10)
# The keys that choose a command through its menu: the menu's access key with Alt, then the
# command's own.
MENU_KEYS = {"Exit": ("alt+f", "x"), "About": ("alt+h", "a")}


class SessionFailed(Exception):
    pass


class ProgramEnded(SessionFailed):
    """The program is gone: no wait for it can end well, so none waits on."""


def expect(what, seen, wanted):
    if seen != wanted:
        raise SessionFailed(f"{what}: expected {wanted!r}, saw {seen!r}")


# --- What the build describes ------------------------------------------------------------------

@functools.cache
def _built(variable):
    path = os.environ.get(variable)
    if not path:
        sys.exit(f"FAIL: {variable} is not set (the test's CMake sets it)")
    with open(path, encoding="utf-8") as data:
        return json.load(data)


@functools.cache
def form(name):
    """A window of the designs as res/describe-designs.py writes it, its controls by name: places
    and sizes in pixels at 96 dpi, `bounds` of a window its place and its client area's size."""
    window = dict(_built("CORVALIN_DESIGNS")[name])
    window["controls"] = {control["name"]: control for control in window["controls"]}
    return window


def main_form():
    return form("MainForm")


def about_form():
    return form("AboutForm")


def boxes():
    """The main window's boxes in their Tab order."""
    return main_form()["tabOrder"]


def label_of(box):
    """The text of the label that names the box, without its access key's mark."""
    for control in main_form()["controls"].values():
        if control["kind"] == "Label" and control["buddy"] == box:
            return control["text"].replace("&", "")
    raise KeyError(f"no label names {box}")


def box_bounds(box, widened=1):
    """(left, top, width, height) of a box in a window `widened` times its designed width, whose
    columns widen with it."""
    left, top, width, height = main_form()["controls"][box]["bounds"]
    return widened * left, top, widened * width, height


def box_spot(box, widened=1):
    """A point inside a box where a click puts the cursor: a third of the way in, clear of a
    drop-down's button."""
    left, top, width, height = box_bounds(box, widened)
    return left + width // 3, top + height // 2


def client_background():
    """The main window's client area's colour."""
    return tuple(main_form()["background"])


def text_patches(name, spanning=(), right=8, below=2):
    """The patches of a window's client area that hold one text each, by the control that shows
    it: a label's designed place a little wider and taller, as a text may run a few pixels past
    it in a font other than the designer's, or the window's whole width for a label in `spanning`,
    whose text the program sets; a note's place; a read-only box's inside, away from its frame."""
    window = form(name)
    patches = {}
    for control in window["controls"].values():
        left, top, width, height = control["bounds"]
        if control["kind"] == "Label" and control["text"]:
            if control["name"] in spanning:
                left, width = 0, window["bounds"][2]
            patches[control["name"]] = (left, top, min(width + right, window["bounds"][2] - left),
                                        height + below)
        elif control["kind"] == "Memo":
            patches[control["name"]] = (left, top, width, height)
        elif control["kind"] == "Edit" and control["readOnly"]:
            patches[control["name"]] = (left + 3, top + 3, width - 6, height - 6)
    return patches


def _texts():
    return _built("CORVALIN_PROGRAM_TEXTS")


def main_title():
    """The main window's title, the About box's title line: the name and version."""
    return _texts()["title"]


def version_line():
    return _texts()["version_line"]


def separator_hint(decimal_separator):
    """The hint shown where the locale's separator is `decimal_separator` and the other is typed."""
    return _texts()["separator_hints"][decimal_separator]


def language_texts(language):
    """The texts the program shows in a language of its catalogue ("en" as well): "title",
    "version_line", each design's texts by control and menu name, and "sentences", the
    translations of the failures' sentences by their English wording."""
    return _texts()["languages"][language]


def report_caption(program_path):
    """A report's caption, which the program makes from its executable's name."""
    return _texts()["report_captions"][os.path.basename(program_path)]


# --- Processes ---------------------------------------------------------------------------------

def dies_with_this_script():
    """Runs in each child before it starts: the kernel ends the child when this script ends,
    however it ends, so no X server or program outlives a killed test."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)


def run(args, env=None, seconds=STEP_SECONDS, check=True, cwd=None, stdin=None):
    """Runs a command to its end, as subprocess.run does, its output read as text; `check`: one that
    fails fails the session. Its output goes to files, not pipes: wine's services, started by the
    first wine command of a prefix, inherit it and would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            done = subprocess.run(args, env=env, cwd=cwd, input=stdin, stdout=out, stderr=err,
                                  stdin=None if stdin else subprocess.DEVNULL, timeout=seconds)
        except subprocess.TimeoutExpired:
            raise SessionFailed(f"{' '.join(args)} did not finish within {seconds} s") from None
        out.seek(0)
        err.seek(0)
        done.stdout = out.read().decode(errors="replace")
        done.stderr = err.read().decode(errors="replace")
    if check and done.returncode != 0:
        raise SessionFailed(f"{' '.join(args)} failed ({done.returncode}):\n"
                            f"{done.stdout[-3000:]}{done.stderr[-3000:]}".strip())
    return done


def require_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            sys.exit(f"FAIL: {tool} is not installed (scripts/install-deps.sh installs it)")


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


# Standard error closed before the program starts, as `2>&-` leaves it.
CLOSED = "closed"


def start_program(command, folder, env, log=None, stderr=subprocess.STDOUT):
    """Starts `command` (a path, or a list) in `folder`, its output in the file `log` (corvalin.out
    in the folder unless told)."""
    def prepare():
        dies_with_this_script()
        if stderr is CLOSED:
            os.close(2)

    return subprocess.Popen([command] if isinstance(command, str) else command, cwd=folder,
                            env=env, preexec_fn=prepare,
                            stdout=open(log or os.path.join(folder, "corvalin.out"), "wb"),
                            stderr=None if stderr is CLOSED else stderr)


def still_running(program, while_what=""):
    if program.poll() is not None:
        raise ProgramEnded(f"the program exited with {program.returncode}{while_what}")


def wait_for_exit(program, what, seconds=EXIT_SECONDS):
    try:
        return program.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        raise SessionFailed(f"the program still runs {seconds} s after {what}") from None


def write_rate_file(folder, rate):
    """A Vat.dat holding `rate` as the program writes it, CR LF after it."""
    with open(os.path.join(folder, "Vat.dat"), "wb") as rate_file:
        rate_file.write(rate.encode() + b"\r\n")


def rate_file(folder):
    """The bytes of the folder's Vat.dat, or None where there is none."""
    path = os.path.join(folder, "Vat.dat")
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as file:
        return file.read()


def expect_sentence(what, text, start):
    """A sentence that starts as given and goes on to a reason and a full stop: the reason is the
    system's, in its words."""
    if not text.startswith(start) or not text.endswith(".") or len(text) <= len(start) + 1:
        raise SessionFailed(f"{what} says {text!r}")


def expect_centred_over(what, inner, outer, within):
    """`inner`'s centre no further than `within` pixels from `outer`'s, either way."""
    inner_centre = (inner[0] + inner[2] / 2, inner[1] + inner[3] / 2)
    outer_centre = (outer[0] + outer[2] / 2, outer[1] + outer[3] / 2)
    if abs(inner_centre[0] - outer_centre[0]) > within or \
            abs(inner_centre[1] - outer_centre[1]) > within:
        raise SessionFailed(f"{what} at {list(inner)}, not centred over the main window at "
                            f"{list(outer)}")


def expect_within(what, frame, area):
    x, y, width, height = frame
    ax, ay, aw, ah = area
    if x < ax or y < ay or x + width > ax + aw or y + height > ay + ah:
        raise SessionFailed(f"{what} at {list(frame)} is not within {list(area)}")


# --- Waiting -----------------------------------------------------------------------------------

def until(check, seconds=STEP_SECONDS, every=0.1):
    """Runs `check` until it passes, at most `seconds` long, and returns what it returns: a check
    raises SessionFailed while what it looks for is not there yet, and the last failure is the
    one reported; a program that ended ends the wait at once. So a test waits as long as a busy
    machine needs, and no longer."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except ProgramEnded:
            raise
        except SessionFailed:
            if time.monotonic() >= deadline:
                raise
        time.sleep(every)


def present(found, what):
    """`found` where it is something; otherwise a failure that `until` waits out."""
    if not found:
        raise SessionFailed(f"no {what}")
    return found


def stays(check, seconds, every=0.1):
    """Runs `check` for `seconds`, and fails at its first failure: what is checked is an absence,
    which only a length of time can show."""
    deadline = time.monotonic() + seconds
    while True:
        check()
        if time.monotonic() >= deadline:
            return
        time.sleep(every)


# --- An X desktop ------------------------------------------------------------------------------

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


def in_scratch(session, prefix="corvalin-e2e-"):
    """Runs session(scratch) in a scratch folder, turning a SessionFailed into a failing exit with
    the logs the session left there."""
    # ctest ends a test that overruns with a signal: turn it into an exit so the cleanup runs.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"FAIL: stopped by signal {number}"))
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        session(scratch)
    except SessionFailed as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for log in sorted(os.listdir(scratch)):
            path = os.path.join(scratch, log)
            if log.endswith((".out", ".log")) and os.path.getsize(path) > 0:
                print(f"--- {log}:\n{open(path, errors='replace').read()}", file=sys.stderr)
        sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main_with_scratch(session, tools=("Xvfb", "xdotool", "xclip", "import"), screen="1024x768x24"):
    """Runs session(scratch, display, env) on a private X server in a scratch folder."""
    require_tools(*tools)

    def on_server(scratch):
        server = None
        try:
            runtime_dir = os.path.join(scratch, "runtime")
            os.mkdir(runtime_dir, 0o700)
            server, display = start_server(scratch, screen)
            session(scratch, display, desktop_environment(display, runtime_dir))
        finally:
            stop(server)

    in_scratch(on_server)


def program_and_folder(usage):
    """The arguments of a session of the Qt program: its executable and a folder for its pictures,
    made where it is missing."""
    if len(sys.argv) != 3:
        sys.exit(usage)
    program_path, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    return program_path, folder


def start_window_manager(env, scratch):
    """Starts openbox on the display and waits until it manages windows (it then announces itself
    on the root window), so that the program's windows get frames and the frames' rules."""
    manager = start_program(["openbox", "--sm-disable"], scratch, env,
                            os.path.join(scratch, "openbox.log"))
    until(lambda: (still_running(manager, ": see openbox.log"),
                   present("window id #" in root_property(env, "_NET_SUPPORTING_WM_CHECK"),
                           "window manager on the root window")),
          SERVER_START_SECONDS)
    return manager


def dark_theme(env):
    """The environment of a program on a desktop with GTK's dark Adwaita theme, which Qt follows
    through its GTK platform theme."""
    return dict(env, QT_QPA_PLATFORMTHEME="gtk3", GTK_THEME="Adwaita:dark")


def root_property(env, name):
    return run(["xprop", "-root", name], env, check=False).stdout


def window_property(env, window, name):
    """One property of a window as xprop prints it (after the '=' or ':'), or '' when unset."""
    text = run(["xprop", "-id", window, name], env).stdout
    for separator in (" = ", ":"):
        if separator in text and "not found" not in text and "no such atom" not in text:
            return text.split(separator, 1)[1].strip()
    return ""


def visible_windows(env, title):
    # xdotool takes an extended regular expression: a title's own brackets and dots are text
    # (the pseudo-language's titles stand in brackets).
    pattern = "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in title)
    return run(["xdotool", "search", "--onlyvisible", "--name", f"^{pattern}$"], env,
               check=False).stdout.split()


def find_window(env, program, title=None, seconds=WINDOW_APPEAR_SECONDS):
    """The id of the mapped window with this title (the main window's by default), waiting until
    the program has shown it."""
    title = title or main_title()

    def shown():
        still_running(program, f" before showing '{title}'")
        return present(visible_windows(env, title), f"window named '{title}'")[0]
    return until(shown, seconds, every=0.2)


def wait_until_gone(env, program, title, seconds=STEP_SECONDS):
    """Waits until no mapped window has this title."""
    def gone():
        still_running(program)
        if visible_windows(env, title):
            raise SessionFailed(f"the window '{title}' is still shown after {seconds} s")
    until(gone, seconds)


def stays_away(env, program, title, seconds):
    """Watches for `seconds` that no window with this title comes back."""
    def away():
        if visible_windows(env, title):
            raise SessionFailed(f"the window '{title}' came back")
        still_running(program)
    stays(away, seconds)


def press(env, *keys):
    run(["xdotool", "key", "--delay", "60", *keys], env)


def type_text(env, text):
    run(["xdotool", "type", "--delay", "60", "--", text], env)


def focus(env, window):
    """Gives the window the keyboard where no window manager does."""
    run(["xdotool", "windowfocus", "--sync", window], env)


def clipboard(env):
    """The clipboard's text. The program owns the clipboard after a copy, so reading it makes the
    program answer through its event loop, after the key events sent before: a barrier as well."""
    return run(["xclip", "-selection", "clipboard", "-out"], env).stdout


def set_clipboard(env, text, selection="clipboard"):
    """Puts `text` on the clipboard (or the primary selection) as an X program copies it."""
    run(["xclip", "-selection", selection, "-in"], env, stdin=text.encode())


def copy_focused_box(env):
    press(env, "ctrl+a", "ctrl+c")
    return clipboard(env)


def _fields(text):
    return dict(line.strip().split(":", 1) for line in text.splitlines() if ":" in line)


def window_origin(env, window):
    """The screen position of the window's top left corner, inside its frame."""
    fields = _fields(run(["xwininfo", "-id", window], env).stdout)
    return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])


def window_size(env, window):
    """(width, height) of the window inside its frame."""
    fields = _fields(run(["xwininfo", "-id", window], env).stdout)
    return int(fields["Width"]), int(fields["Height"])


def frame_geometry(env, window):
    """(x, y, width, height) of the window with the frame the window manager drew around it."""
    (x, y), (width, height) = window_origin(env, window), window_size(env, window)
    extents = window_property(env, window, "_NET_FRAME_EXTENTS")
    left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
    return x - left, y - top, width + left + right, height + top + bottom


def move_pointer(env, x, y):
    """Moves the pointer to (x, y) on the screen and waits until it is there. Where it is there
    already, no motion comes to wait for."""
    where = dict(line.split("=", 1) for line in
                 run(["xdotool", "getmouselocation", "--shell"], env).stdout.split())
    if (int(where["X"]), int(where["Y"])) != (x, y):
        run(["xdotool", "mousemove", "--sync", str(x), str(y)], env)


def click_in_window(env, window, x, y, button="1", repeat=1):
    """A click at (x, y) from the window's top left corner inside its frame, once the pointer is
    there (button 4 and 5 turn the wheel)."""
    left, top = window_origin(env, window)
    move_pointer(env, left + x, top + y)
    run(["xdotool", "click", "--repeat", str(repeat), button], env)


def click_exit(env, window):
    """Leaves by the Exit command: a click opens the File menu, whose open list then takes Exit's
    access key."""
    click_in_window(env, window, *FILE_MENU_SPOT)
    press(env, MENU_KEYS["Exit"][1])


def resize_width(env, window, width):
    """Gives the window this width, keeping its height, as dragging its side does."""
    run(["xdotool", "windowsize", "--sync", window, str(width), str(window_size(env, window)[1])],
        env)


def narrow_to_design(env, window):
    """Brings the main window to its designed width, its least, where the places a session
    clicks and reads by the design hold: it opens wider, to show everyday amounts whole."""
    designed_width = main_form()["bounds"][2]
    resize_width(env, window, designed_width)
    until(lambda: expect("the main window's width", window_size(env, window)[0], designed_width))


def active_window(env):
    return run(["xdotool", "getactivewindow"], env, check=False).stdout.strip()


def activate(env, window, spot, seconds=STEP_SECONDS):
    """Gives the window the keyboard as a person does, by a click at `spot` (a point of the window
    where a click changes nothing else), clicking again now and then until the window manager has
    made it the active window."""
    def clicked_active():
        click_in_window(env, window, *spot)
        until(lambda: expect(f"the active window after a click in {window}", active_window(env),
                             window), 1.0)
    until(clicked_active, seconds)


# --- Pictures of windows -----------------------------------------------------------------------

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


def read_picture(path):
    """The pixels of a picture file."""
    size = run(["identify", "-format", "%w %h", path]).stdout.split()
    pixels = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                            timeout=STEP_SECONDS, check=True).stdout
    return Picture(int(size[0]), int(size[1]), pixels)


def grab_window(env, window, path):
    """Saves a picture of the window (without its frame; "root" for the screen) as a PNG, and
    returns its pixels."""
    run(["import", "-window", window, path], env)
    return read_picture(path)


def grab_when_painted(env, window, path, seconds=STEP_SECONDS, must_settle=True):
    """A picture of the window once it is painted: grabbed until two grabs in a row agree. A
    picture of a whole screen may never settle on a loaded machine, where each grab takes longer
    than a caret's blink: `must_settle` False keeps the last grab then, for the checks that follow
    to judge."""
    grabs = []

    def painted():
        grabs.append(grab_window(env, window, path))
        if len(grabs) < 2 or grabs[-1].region(0, 0, grabs[-1].width, grabs[-1].height) != \
                grabs[-2].region(0, 0, grabs[-2].width, grabs[-2].height):
            raise SessionFailed(f"the window {window} was still being painted after {seconds} s")
        return grabs[-1]
    try:
        return until(painted, seconds)
    except SessionFailed:
        if must_settle or not grabs:
            raise
        return grabs[-1]


def client_top(picture, column=5):
    """The first row of the main window's client area, below the menu bar, in its picture."""
    background = client_background()
    for y in range(picture.height):
        if picture.pixel(column, y) == background:
            return y
    raise SessionFailed(f"no client area of the colour {background} in the main window's picture")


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


# --- The accessibility tree --------------------------------------------------------------------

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
    launcher = start_program([ACCESSIBILITY_BUS_LAUNCHER, "--launch-immediately"], scratch, env,
                             os.path.join(scratch, "at-spi.log"))

    def registered():
        # The launcher registers its bus on the session bus as it starts.
        answer = run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                      "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                      "string:org.a11y.Bus"], env, check=False)
        if "boolean true" not in answer.stdout:
            raise SessionFailed("the accessibility bus launcher did not register on the session bus")
    until(registered)
    return launcher, dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


def in_tree(what, find, seconds=TREE_SECONDS):
    """Polls find() until it returns something: the tree fills in as the program answers."""
    return until(lambda: present(find(), f"{what} in the accessibility tree"), seconds, every=0.2)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def accessible_application(pyatspi, program_path):
    """The program's node on the accessibility bus, by its executable's name."""
    name = os.path.basename(program_path)
    return in_tree(f"the application {name}", lambda: next(
        (app for app in pyatspi.Registry.getDesktop(0) if app is not None and app.name == name),
        None))


def node_named(root, role, name):
    for node in descendants(root):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def text_of(node):
    return node.queryText().getText(0, -1)


def alert_texts(pyatspi, program_path):
    """The labels of the program's open alert, as a screen reader would read them."""
    def labels():
        for window in accessible_application(pyatspi, program_path):
            if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                return [child.name for child in window if child.getRole() == pyatspi.ROLE_LABEL]
        return None
    return in_tree("a report", labels, STEP_SECONDS)


# --- The Windows program under wine ------------------------------------------------------------

def wine_environment(env, prefix, language=None):
    """The environment of a Windows program in a prefix, quiet, without the offers to install .NET
    and HTML engines; wine takes the user's locale from LANG, the `language` where one is given."""
    env = dict(env, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    if language:
        env["LANG"] = language
        env.pop("LC_ALL", None)
    return env


# Generous: wine starts slowly on a loaded machine; none is reached when all is well.
WINE_STEP_SECONDS = 15


def stop_wine(env, seconds=WINE_STEP_SECONDS):
    """Ends every program in the prefix, and its server."""
    run(["wineserver", "-k"], env, seconds, check=False)
    run(["wineserver", "-w"], env, seconds, check=False)


def set_dpi(env, dpi, check=True):
    """The scale of the prefix's desktop, which a wine server takes as its desktop starts: the
    server that `reg` started, whose desktop has the scale before, is waited out, so that the next
    program starts a desktop of its own at this one."""
    run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
         "/d", str(dpi), "/f"], env, seconds=60, check=check)
    run(["wineserver", "-w"], env, seconds=60, check=check)


class WindowsSession:
    """The Windows program started in a folder of its own, and the probe that reads it."""

    WINDOW_APPEAR_SECONDS = 60
    STEP_SECONDS = WINE_STEP_SECONDS
    EXIT_SECONDS = 20
    PROBE_SECONDS = 8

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
        self.process = start_program(["wine", self.program_path], self.folder, self.env, self.log)

    def start(self):
        """Starts the program and waits until its window is shown and has the keyboard."""
        self.launch()
        return self.wait_for_main_window()

    def wait_for_main_window(self):
        state = self.wait_for(lambda s: s["main"] and s["main"]["visible"] and s["active"]
                              and not s.get("reports"), "the main window",
                              self.WINDOW_APPEAR_SECONDS)
        self.wait_for_keyboard(state["main"]["caption"])
        return state

    def wait_for_keyboard(self, title):
        """Waits until the window manager has given the window the keyboard: keys typed before
        that go nowhere."""
        window = find_window(self.env, self.process, title)
        until(lambda: present(root_property(self.env, "_NET_ACTIVE_WINDOW").strip()
                              .endswith(hex(int(window))), f"keyboard for '{title}'"),
              self.STEP_SECONDS)

    def probe(self, *command, seconds=None):
        """What the probe answers to `command`, read as JSON."""
        done = run(["wine", self.probe_path, *command], self.env, check=False,
                   seconds=seconds or self.STEP_SECONDS)
        if done.returncode != 0:
            raise SessionFailed(f"the probe's {command[0]} failed ({done.returncode}): "
                                f"{done.stderr.strip()}")
        return json.loads(done.stdout)

    def state(self, seconds=None):
        """What the probe reads now: the boxes, the focus, the windows, any open report. A probe
        that finds the program busy (starting up, or wine starting its services) asks again; one
        caught in wine's start of its services now and then waits for good: it is ended and asked
        again."""
        seconds = seconds or self.STEP_SECONDS
        return until(lambda: self.probe("state", seconds=min(seconds, self.PROBE_SECONDS)),
                     seconds, every=0.5)

    def wait_for(self, condition, what, seconds=None):
        seconds = seconds or self.STEP_SECONDS
        seen = [None]

        def holds():
            still_running(self.process, f" while waiting for {what}")
            seen[0] = self.state(seconds)
            if not condition(seen[0]):
                raise SessionFailed(f"no {what} within {seconds} s; the probe last saw {seen[0]}")
            return seen[0]
        return until(holds, seconds, every=0.2)

    def stays(self, condition, what, seconds):
        """Watches for `seconds` that `condition` holds at every look."""
        def holds():
            state = self.state()
            if not condition(state):
                raise SessionFailed(f"{what} did not hold; the probe saw {state}")
        stays(holds, seconds)

    def boxes(self, state):
        return [state["boxes"][name] for name in boxes()]

    def wait_for_boxes(self, figures, what):
        return self.wait_for(lambda s: self.boxes(s) == figures, what)

    def copy(self, text):
        """Puts `text` on the clipboard as an X program copies it, and waits until Windows
        programs read it there: wine takes in a copy from X a moment after it is made."""
        set_clipboard(self.env, text)
        self.wait_for_clipboard(text, f"the copied {text!r}")

    def wait_for_clipboard(self, text, what):
        until(lambda: expect(f"the Windows clipboard after {what}",
                             self.probe("clipboard", seconds=self.PROBE_SECONDS)["text"], text),
              self.STEP_SECONDS, every=0.2)

    def rest_mouse(self, x, y):
        """Moves the pointer to (x, y) on the screen and leaves it there."""
        move_pointer(self.env, x, y)

    def resize_width(self, title, width):
        """Gives the window's client area this width, keeping its height."""
        resize_width(self.env, find_window(self.env, self.process, title), width)

    def wait_for_exit(self, what):
        return wait_for_exit(self.process, what, self.EXIT_SECONDS)

    def rate_file(self):
        return rate_file(self.folder)

    def press(self, *keys):
        press(self.env, *keys)

    def type(self, text):
        type_text(self.env, text)

    def choose(self, item):
        """Chooses a command from its menu by the keyboard: Alt with the menu's access key opens
        it, the command's access key runs it."""
        self.press(*MENU_KEYS[item])

    def leave_by_exit(self):
        self.choose("Exit")
        expect("the exit code after Exit", self.wait_for_exit("Exit"), 0)

    def type_rate(self, rate):
        """Types a rate into the rate box, back round the Tab order from the price box."""
        self.press("shift+Tab")
        self.type(rate)
        return self.wait_for(lambda s: s["boxes"]["VatRateBox"] == rate, f"the rate {rate}")

    def about_comes_and_goes(self, picture=None):
        """Opens the About box from the menu, and closes it by Escape; the About box's state."""
        self.choose("About")
        state = self.wait_for(lambda s: s["about"] and s["about"]["visible"], "the About box")
        if picture:
            self.screenshot(picture)
        self.press("Escape")
        self.wait_for(lambda s: not s["about"]["visible"] and s["active"] == "TMainForm",
                      "the About box closed by Escape")
        return state["about"]

    def screenshot(self, path):
        """The screen once it is painted, or as it last was when a caret blinks through every
        pair of grabs."""
        return grab_when_painted(self.env, "root", path, self.STEP_SECONDS, must_settle=False)

    def stop(self):
        stop(self.process)


def run_windows_session(session, language="C.UTF-8", screen="1024x768x24"):
    """Runs session(scratch, env, program, probe) on a private desktop with a window manager.
    Arguments: PROGRAM PROBE PREFIX. The tests share the prefix, made once a run (prefix.py), and
    run one at a time: each stops the prefix's wine server as it ends, so the next starts on its
    own display."""
    program, probe, prefix = sys.argv[1:4]

    def on_desktop(scratch, display, env):
        env = wine_environment(env, prefix, language)
        start_window_manager(env, scratch)
        try:
            session(scratch, env, program, probe)
        finally:
            stop_wine(env)

    main_with_scratch(on_desktop, screen=screen,
                      tools=("Xvfb", "xdotool", "xclip", "openbox", "wine", "import"))
