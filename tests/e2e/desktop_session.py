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

from desktop_harness import (SessionFailed, about_form, activate, box_spot, click_in_window,
                             client_top, clipboard, dark_theme, expect, expect_centred_over,
                             find_window, frame_geometry, grab_window, main_form, main_title,
                             main_with_scratch, narrow_to_design, press, program_and_folder,
                             report_caption, run, start_program, start_window_manager, stays_away,
                             stop, text_contrast, text_patches, type_text, until, visible_windows,
                             wait_until_gone, window_property, write_rate_file)

SCREEN = (1280, 800)
SELECTION = (0, 70, 160)
MINIMUM_CONTRAST = 4.5
# A point where a click only gives the main window the keyboard: the client area left of the rate
# box.
MAIN_BLANK_SPOT = (12, 150)

# Motif window manager hints: the third and second fields.
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x08, 0x10


def expect_readable(what, picture, patches, origin=(0, 0)):
    for name, (left, top, width, height) in patches.items():
        contrast, background = text_contrast(
            picture.region(origin[0] + left, origin[1] + top, width, height))
        if contrast < MINIMUM_CONTRAST:
            raise SessionFailed(f"{what}: {name} reads at {contrast:.2f}:1 on {background}")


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


def report_comes_and_goes(env, program, caption, main_window, closing_key):
    report = find_window(env, program, caption)
    # The window manager places a dialog by its own rules, near enough.
    expect_centred_over("the report", frame_geometry(env, report),
                        frame_geometry(env, main_window), 30)
    expect_dialog_frame(env, "the report", report)
    press(env, closing_key)
    wait_until_gone(env, program, caption)
    # Were the key's release taken for a key of the rate box, the report would be back within this.
    try:
        stays_away(env, program, caption, 1.5)
    except SessionFailed:
        raise SessionFailed(f"the report came back after {closing_key} closed it") from None


def open_about(env):
    """The About command by the keyboard, from the main window, which has the keyboard: F10 takes
    the keyboard into the menu bar at File, Right moves to Help, Enter opens it at its first
    command, About Corvalin, and Enter runs it."""
    press(env, "F10", "Right", "Return", "Return")


def dark_session(scratch, env, program_path, shots):
    write_rate_file(scratch, "15.6")
    env = dark_theme(env)
    about_title, caption = about_form()["caption"], report_caption(program_path)
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)
        # openbox frames and places the window in steps of its own.
        until(lambda: expect("the main window's place", frame_geometry(env, window)[:2],
                             tuple(main_form()["bounds"][:2])))
        narrow_to_design(env, window)
        activate(env, window, MAIN_BLANK_SPOT)

        # The About box, opened by the keyboard: its place, its texts, its frame, and Escape.
        open_about(env)
        about = find_window(env, program, about_title)
        # Over the main window, as a report opens.
        until(lambda: expect_centred_over("the About box", frame_geometry(env, about),
                                          frame_geometry(env, window), 30))

        def about_readable():
            picture = grab_window(env, about, os.path.join(shots, "dark-about.png"))
            # The program writes its title and version in their labels, centred in the box.
            expect_readable("the About box on a dark theme", picture,
                            text_patches("AboutForm", spanning=("ProgramLabel", "VersionLabel")))
        until(about_readable)
        expect_dialog_frame(env, "the About box", about)
        press(env, "Escape")
        wait_until_gone(env, program, about_title)
        activate(env, window, MAIN_BLANK_SPOT)

        # A total of 1 at 15.6 %: results longer than their boxes.
        press(env, "shift+Tab", "shift+Tab")
        type_text(env, "1")

        def main_readable():
            picture = grab_window(env, window, os.path.join(shots, "dark-main.png"))
            expect_readable("the main window on a dark theme", picture, text_patches("MainForm"),
                            (0, client_top(picture)))
            return picture
        picture = until(main_readable)
        menu = picture.region(0, 0, picture.width, client_top(picture))
        contrast, _ = text_contrast(menu)
        if contrast < MINIMUM_CONTRAST:
            raise SessionFailed(f"the menu bar reads at {contrast:.2f}:1")

        # The wheel over the quantity, whose box has no focus, changes nothing; the subtotal is
        # copied from its read-only box.
        top = client_top(picture)

        def click_box(box, button="1", repeat=1):
            x, y = box_spot(box)
            click_in_window(env, window, x, top + y, button, repeat)
        click_box("QtyCombo", button="5", repeat=2)
        click_box("SubTotalBox")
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
        click_box("QtyCombo")
        press(env, "ctrl+a")
        type_text(env, "1e400")
        report_comes_and_goes(env, program, caption, window, "Return")
        # Into the rate box by Tab (the results and the total lie between), whose release
        # recalculates: the report again, closed in turn by Enter and by Escape, whose releases
        # land in the rate box.
        for keys, closing_key in ((["Tab", "Tab", "Tab", "Tab"], "Return"),
                                  (["shift+Tab", "Tab"], "Escape")):
            press(env, *keys)
            report_comes_and_goes(env, program, caption, window, closing_key)

    finally:
        stop(program)


def scaled_session(scratch, env, program_path, shots, scale):
    env = dict(env, QT_SCALE_FACTOR=str(scale))
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)

        def placed():
            x, y, width, height = frame_geometry(env, window)
            designed = tuple(round(place * scale) for place in main_form()["bounds"][:2])
            # Where the designed place fits, there; otherwise moved just enough (a device pixel of
            # rounding allowed).
            wanted = (min(designed[0], SCREEN[0] - width), min(designed[1], SCREEN[1] - height))
            if abs(x - wanted[0]) > 1 or abs(y - wanted[1]) > 1:
                raise SessionFailed(f"at scale {scale} the main window's frame is at {(x, y)} "
                                    f"({width} x {height}), expected {wanted}")
        until(placed)
        if scale == 2:
            open_about(env)
            about = find_window(env, program, about_form()["caption"])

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
        if visible_windows(env, main_title()):
            run(["import", "-window", "root", os.path.join(shots, "failure.png")], env)
        stop(manager)


def main():
    program_path, shots = program_and_folder(__doc__)
    main_with_scratch(lambda scratch, display, env: session(scratch, env, program_path, shots),
                      tools=("Xvfb", "xdotool", "xclip", "import", "convert", "openbox", "xprop",
                             "xwininfo"),
                      screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
    print(f"passed; pictures in {shots}")


if __name__ == "__main__":
    main()
