#!/usr/bin/env python3
"""The program on a desktop as a user has it: a window manager (openbox), a dark theme, twice the
scale, the keyboard alone, and what only a real screen shows.

On a private 1280 x 800 X server with openbox:
- with GTK's dark Adwaita theme, every text of both windows is measured against its background
  in a grab of the window, and reaches 4.5:1;
- the windows open at their designed places, and at twice the scale are moved just enough to fit;
- Alt takes the keyboard into the menu bar and the item it is on is drawn selected;
- the wheel over the quantity does nothing while the quantity box lacks the focus, and a result
  is copied from its read-only box;
- a report opens centred over the main window with a dialog's frame, and the Enter or Escape that
  closes it, let go in the rate box, does not raise it again;
- the About box opens at its place, asks for no minimise or maximise button, and Escape closes
  it.

Usage: desktop_session.py <corvalin executable> <folder for the screenshots>
"""

import os
import sys

from desktop import (WINDOW_TITLE, SessionFailed, activate, window_origin, clipboard, dark_theme, expect, find_window,
                     frame_geometry, grab_window, main_with_scratch, press, run, start_program,
                     start_window_manager, stays_away, stop, text_contrast, type_text, until,
                     visible_windows, narrow_to_design,
                     wait_until_gone, window_property)

SCREEN = (1280, 800)
MAIN_TITLE = WINDOW_TITLE
ABOUT_TITLE = "AboutForm"
REPORT_TITLE = "corvalin"  # the executable's name
YELLOW = (248, 249, 204)
SELECTION = (0, 70, 160)
MINIMUM_CONTRAST = 4.5
# A point where a click only gives the main window the keyboard: the yellow left of the rate box.
MAIN_BLANK_SPOT = (12, 150)

# Patches of the client area (left, top, width, height) that hold one text each.
MAIN_TEXTS = {
    "Price": (40, 30, 45, 20), "(Ex Vat) under Price": (40, 52, 45, 13), "Qty": (140, 30, 30, 20),
    "Sub Total": (200, 30, 85, 20), "(Ex Vat) under Sub Total": (200, 52, 45, 13),
    "VAT": (305, 30, 40, 20), "Total Price": (405, 30, 90, 20), "VAT rate =": (185, 130, 95, 20),
    "%": (333, 130, 18, 20),
    # Inside the result boxes, away from their frames.
    "the subtotal": (203, 71, 71, 22), "the VAT": (308, 71, 70, 22),
}
ABOUT_TEXTS = {
    "the title": (0, 72, 392, 26), "the maker's line": (87, 108, 217, 17),
    "the contact note": (40, 144, 313, 37), "the web address": (95, 188, 203, 17),
    "the e-mail address": (102, 208, 187, 17), "the version": (0, 236, 392, 34),
}

# Motif window manager hints: the third and second fields.
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x08, 0x10


def client_top(picture):
    """The first row of the main window's yellow client area, below the menu bar."""
    for y in range(picture.height):
        if picture.pixel(5, y) == YELLOW:
            return y
    raise SessionFailed("no yellow client area in the main window's picture")


def expect_readable(what, picture, patches, origin=(0, 0)):
    for name, (left, top, width, height) in patches.items():
        contrast, background = text_contrast(
            picture.region(origin[0] + left, origin[1] + top, width, height))
        if contrast < MINIMUM_CONTRAST:
            raise SessionFailed(f"{what}: {name} reads at {contrast:.2f}:1 on {background}")


def expect_centred_over(what, inner, outer):
    inner_centre = (inner[0] + inner[2] / 2, inner[1] + inner[3] / 2)
    outer_centre = (outer[0] + outer[2] / 2, outer[1] + outer[3] / 2)
    if abs(inner_centre[0] - outer_centre[0]) > 30 or abs(inner_centre[1] - outer_centre[1]) > 30:
        raise SessionFailed(f"{what} at {inner}, not centred over the main window at {outer}")


def expect_dialog_frame(env, what, window):
    """The window asks for a dialog's frame, a title and a close button. openbox draws its own
    minimise button on every dialog whatever it asks, and a disabled maximise button beside it,
    but must not let it be maximised."""
    hints = [int(v, 16) for v in window_property(env, window, "_MOTIF_WM_HINTS").split(",")]
    if hints[2] & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE):
        raise SessionFailed(f"{what} asks for minimise or maximise buttons: {hints}")
    if hints[1] & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE):
        raise SessionFailed(f"{what} offers to be minimised or maximised: {hints}")
    if "MAXIMIZE" in window_property(env, window, "_NET_WM_ALLOWED_ACTIONS"):
        raise SessionFailed(f"the window manager lets {what} be maximised")


def report_comes_and_goes(env, program, main_window, closing_key):
    report = find_window(env, program, REPORT_TITLE)
    expect_centred_over("the report", frame_geometry(env, report),
                        frame_geometry(env, main_window))
    expect_dialog_frame(env, "the report", report)
    press(env, closing_key)
    wait_until_gone(env, program, REPORT_TITLE)
    # Were the key's release taken for a key of the rate box, the report would be back within this.
    try:
        stays_away(env, program, REPORT_TITLE, 1.5)
    except SessionFailed:
        raise SessionFailed(f"the report came back after {closing_key} closed it") from None


def open_about(env):
    """The About command by the keyboard, from the main window, which has the keyboard."""
    press(env, "F10", "Right", "Return")


def dark_session(scratch, env, program_path, shots):
    with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
        rate_file.write(b"15.6\r\n")
    env = dark_theme(env)
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)
        # openbox frames and places the window in steps of its own.
        until(lambda: expect("the main window's place", frame_geometry(env, window)[:2],
                             (190, 220)))
        narrow_to_design(env, window)
        activate(env, window, MAIN_BLANK_SPOT)

        # The About box, opened by the keyboard: its place, its texts, its frame, and Escape.
        open_about(env)
        about = find_window(env, program, ABOUT_TITLE)
        until(lambda: expect("the About box's place", frame_geometry(env, about)[:2], (294, 243)))

        def about_readable():
            picture = grab_window(env, about, os.path.join(shots, "dark-about.png"))
            expect_readable("the About box on a dark theme", picture, ABOUT_TEXTS)
        until(about_readable)
        expect_dialog_frame(env, "the About box", about)
        press(env, "Escape")
        wait_until_gone(env, program, ABOUT_TITLE)
        activate(env, window, MAIN_BLANK_SPOT)

        # A total of 1 at 15.6 %: results longer than their boxes.
        press(env, "shift+Tab", "shift+Tab")
        type_text(env, "1")

        def main_readable():
            picture = grab_window(env, window, os.path.join(shots, "dark-main.png"))
            expect_readable("the main window on a dark theme", picture, MAIN_TEXTS,
                            (0, client_top(picture)))
            return picture
        picture = until(main_readable)
        menu = picture.region(0, 0, picture.width, client_top(picture))
        contrast, _ = text_contrast(menu)
        if contrast < MINIMUM_CONTRAST:
            raise SessionFailed(f"the menu bar reads at {contrast:.2f}:1")

        # The wheel over the quantity, whose box has no focus, changes nothing; the subtotal is
        # copied from its read-only box.
        x, y = window_origin(env, window)
        origin = (x, y + client_top(picture))
        run(["xdotool", "mousemove", str(origin[0] + 150), str(origin[1] + 82),
             "click", "5", "click", "5"], env)
        run(["xdotool", "mousemove", str(origin[0] + 238), str(origin[1] + 82),
             "click", "1"], env)
        press(env, "ctrl+a", "ctrl+c")
        expect("the subtotal after the wheel over the quantity", clipboard(env),
               "0.865051903114187")

        # Alt takes the keyboard into the menu bar, onto its first item, drawn selected.
        press(env, "alt")

        def first_item_selected():
            picture = grab_window(env, window, os.path.join(shots, "dark-menu.png"))
            selected = sum(1 for rgb in picture.region(0, 0, 60, client_top(picture))
                           if rgb == SELECTION)
            if selected < 100:
                raise SessionFailed(f"Alt shows no selected menu item ({selected} selected pixels)")
        until(first_item_selected)
        press(env, "Escape")

        # A quantity of 1e400 fails every recalculation: the report comes at once.
        run(["xdotool", "mousemove", str(origin[0] + 150), str(origin[1] + 82),
             "click", "1"], env)
        press(env, "ctrl+a")
        type_text(env, "1e400")
        report_comes_and_goes(env, program, window, "Return")
        # Into the rate box by Tab (the results and the total lie between), whose release
        # recalculates: the report again, closed in turn by Enter and by Escape, whose releases
        # land in the rate box.
        press(env, "Tab", "Tab", "Tab", "Tab")
        report_comes_and_goes(env, program, window, "Return")
        press(env, "shift+Tab", "Tab")
        report_comes_and_goes(env, program, window, "Escape")

    finally:
        stop(program)


def scaled_session(scratch, env, program_path, shots, scale):
    env = dict(env, QT_SCALE_FACTOR=str(scale))
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)

        def placed():
            x, y, width, height = frame_geometry(env, window)
            designed = (round(190 * scale), round(220 * scale))
            # Where the designed place fits, there; otherwise moved just enough (a device pixel of
            # rounding allowed).
            wanted = (min(designed[0], SCREEN[0] - width), min(designed[1], SCREEN[1] - height))
            if abs(x - wanted[0]) > 1 or abs(y - wanted[1]) > 1:
                raise SessionFailed(f"at scale {scale} the main window's frame is at {(x, y)} "
                                    f"({width} x {height}), expected {wanted}")
        until(placed)
        if scale == 2:
            open_about(env)
            about = find_window(env, program, ABOUT_TITLE)

            def on_the_screen():
                ax, ay, aw, ah = frame_geometry(env, about)
                if ax < 0 or ay < 0 or ax + aw > SCREEN[0] or ay + ah > SCREEN[1]:
                    raise SessionFailed(
                        f"at scale 2 the About box lies off the screen: {(ax, ay, aw, ah)}")
            until(on_the_screen)
            run(["import", "-window", "root", os.path.join(shots, "scale-2.png")], env)
    finally:
        stop(program)


def session(scratch, env, program_path, shots):
    manager = start_window_manager(env, scratch)
    try:
        dark_session(scratch, env, program_path, shots)
        for scale in (1, 1.25, 1.5, 2):
            scaled_session(scratch, env, program_path, shots, scale)
    finally:
        if visible_windows(env, MAIN_TITLE):
            run(["import", "-window", "root", os.path.join(shots, "failure.png")], env)
        stop(manager)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program_path, shots = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    main_with_scratch(lambda scratch, display, env: session(scratch, env, program_path, shots),
                      tools=("Xvfb", "xdotool", "xclip", "import", "convert", "openbox", "xprop",
                             "xwininfo"),
                      screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
    print(f"passed; pictures in {shots}")


if __name__ == "__main__":
    main()
