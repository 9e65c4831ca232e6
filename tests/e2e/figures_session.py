#!/usr/bin/env python3
"""Figures a person can trust, on a desktop with a window manager (openbox), driven as a person
drives it: xclip and the keyboard, the mouse, and a grab of the screen.

- an amount copied from elsewhere, "€ 99,90", pasted with Ctrl+V, reads as 99.90; "12 34" (two
  numbers) is refused with a report and changes nothing; "1.234,56" pasted from the price box's
  context menu reads as 1234.56;
- typing "-5" into the price box raises no report and gives the figures of -5;
- "5" pasted into the rate box with the middle button alone takes effect at once;
- a long figure cut by its box shows a mark at the cut edge (an ellipsis after a fade, measured in
  a grab), and widening the window widens the columns, the boxes and the frame lines until the
  figure fits;
- Alt+A in the quantity box opens the About box and types nothing.

Usage: figures_session.py <corvalin executable> <folder for the screenshots>
"""

import os
import subprocess
import sys
import time

from desktop import (STEP_SECONDS, WINDOW_TITLE, SessionFailed, copy_focused_box, expect,
                     find_window, grab_window, main_with_scratch, press, run, start_program,
                     start_window_manager, stays_away, stop, type_text, until, visible_windows,
                     wait_until_gone, window_origin, DESIGNED_CLIENT_WIDTH, narrow_to_design)

MAIN_TITLE = WINDOW_TITLE
REPORT_TITLE = "corvalin"
ABOUT_TITLE = "AboutForm"

# Points inside the boxes, from the client area's top left corner (the design's places).
PRICE, QTY, SUBTOTAL, VAT, TOTAL, RATE = (70, 82), (150, 82), (238, 82), (343, 82), (443, 82), \
    (300, 142)
# The subtotal box as designed: left, top, width, height.
SUBTOTAL_BOX = (200, 68, 77, 28)


def click_in_window(env, window, x, y, button="1"):
    """A click at (x, y) from the window's top left corner inside its frame."""
    left, top = window_origin(env, window)
    # Without --sync, which waits for a motion that never comes when the pointer is there already.
    run(["xdotool", "mousemove", str(left + x), str(top + y), "sleep", "0.1", "click", button], env)


def set_clipboard(env, text, selection="clipboard"):
    subprocess.run(["xclip", "-selection", selection, "-in"], input=text.encode(), env=env,
                   timeout=STEP_SECONDS, check=True)


def client_offset(env, window, picture):
    """The client area's top from the window's top: the first yellow row below the menu bar."""
    for y in range(picture.height):
        if picture.pixel(10, y) == (248, 249, 204):
            return y
    raise SessionFailed("no yellow client area in the grab")


def box_text(env, window, top, spot):
    click_in_window(env, window, spot[0], top + spot[1])
    return copy_focused_box(env)


def wait_for_report(env, program):
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        if visible_windows(env, REPORT_TITLE):
            return
        time.sleep(0.1)
    raise SessionFailed("no report came")


def no_report(env, program, what):
    """An absence, which only a length of time can show: no report for the whole of it."""
    try:
        stays_away(env, program, REPORT_TITLE, 1.0)
    except SessionFailed as failure:
        raise SessionFailed(f"{what}: {failure}") from None


def shown_windows(env, program):
    """How many windows of the program are mapped now, a popup menu's among them."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                           env=env, capture_output=True, text=True, timeout=STEP_SECONDS)
    return len(found.stdout.split())


def cut_mark(picture, left, top, width, height):
    """(dots, clear) of a box's right text edge: whether dark dots stand on the text's baseline in
    the last columns, and whether the rows above them, where cut digits would stand, are clear."""
    columns = range(left + width - 12, left + width - 4)
    rows_high = range(top + 7, top + height - 12)
    rows_base = range(top + height - 11, top + height - 5)

    def dark(x, y):
        return sum(picture.pixel(x, y)) < 3 * 110

    dots = any(dark(x, y) for x in columns for y in rows_base)
    clear = not any(dark(x, y) for x in columns for y in rows_high)
    return dots, clear


def session(program_path, pictures):
    def run_session(scratch, display, env):
        manager = start_window_manager(env, scratch)
        with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
            rate_file.write(b"20\r\n")
        program = start_program(program_path, scratch, env)
        try:
            window = find_window(env, program, MAIN_TITLE)
            narrow_to_design(env, window)
            grab = grab_window(env, window, os.path.join(pictures, "figures-start.png"))
            top = client_offset(env, window, grab)

            # 1. Pasted amounts, by the keyboard and from the context menu.
            set_clipboard(env, "€ 99,90")
            click_in_window(env, window, PRICE[0], top + PRICE[1])
            press(env, "ctrl+a", "ctrl+v")
            no_report(env, program, "pasting '€ 99,90'")
            grab_window(env, window, os.path.join(pictures, "figures-pasted.png"))
            expect("the total of a pasted '€ 99,90'", box_text(env, window, top, TOTAL), "119.88")
            expect("the pasted price", box_text(env, window, top, PRICE), "99.90")

            set_clipboard(env, "12 34")
            press(env, "ctrl+a", "ctrl+v")
            wait_for_report(env, program)
            grab_window(env, visible_windows(env, REPORT_TITLE)[0],
                        os.path.join(pictures, "figures-refused-paste.png"))
            press(env, "Return")
            wait_until_gone(env, program, REPORT_TITLE)
            expect("the price after a refused paste", box_text(env, window, top, PRICE), "99.90")

            set_clipboard(env, "1.234,56")
            windows_before = shown_windows(env, program)
            click_in_window(env, window, PRICE[0], top + PRICE[1], button="3")

            def menu_shown():
                if shown_windows(env, program) <= windows_before:
                    raise SessionFailed("the box's context menu did not open")

            until(menu_shown)
            press(env, "ctrl+a")  # no effect in the open menu
            press(env, "p")  # the menu's Paste
            no_report(env, program, "pasting '1.234,56' from the context menu")
            expect("the price pasted from the context menu", box_text(env, window, top, PRICE),
                   "1234.56")

            # 2. A minus sign typed before a number.
            click_in_window(env, window, PRICE[0], top + PRICE[1])
            press(env, "ctrl+a")
            run(["xdotool", "type", "--delay", "60", "--", "-5"], env)
            no_report(env, program, "typing '-5'")
            expect("the total of -5", box_text(env, window, top, TOTAL), "-6")

            # 3. A rate pasted with the mouse alone: the middle button pastes the selection.
            click_in_window(env, window, PRICE[0], top + PRICE[1])
            press(env, "ctrl+a")
            type_text(env, "100")
            click_in_window(env, window, RATE[0], top + RATE[1])
            press(env, "ctrl+a", "Delete")
            set_clipboard(env, "5", selection="primary")
            click_in_window(env, window, RATE[0], top + RATE[1], button="2")
            until(lambda: expect("the VAT at a rate pasted with the mouse",
                                 box_text(env, window, top, VAT), "5"))
            grab_window(env, window, os.path.join(pictures, "figures-rate-pasted.png"))
            expect("the rate pasted with the mouse", box_text(env, window, top, RATE), "5")

            # 4. A long figure: rate 20, quantity 3, a total of 123456789.
            click_in_window(env, window, RATE[0], top + RATE[1])
            press(env, "ctrl+a")
            type_text(env, "20")
            click_in_window(env, window, QTY[0], top + QTY[1])
            press(env, "ctrl+a")
            type_text(env, "3")
            click_in_window(env, window, TOTAL[0], top + TOTAL[1])
            press(env, "ctrl+a")
            type_text(env, "123456789")
            click_in_window(env, window, 12, top + 150)  # the yellow: no box has the cursor
            left, box_top, width, height = SUBTOTAL_BOX

            def marked_cut():
                grab = grab_window(env, window, os.path.join(pictures, "figures-cut.png"))
                dots, clear = cut_mark(grab, left, top + box_top, width, height)
                if not (dots and clear):
                    raise SessionFailed(f"the cut subtotal shows no mark (dots {dots}, "
                                        f"clear {clear})")

            # Until the window has painted the figures typed last.
            until(marked_cut)
            expect("the whole subtotal", box_text(env, window, top, SUBTOTAL), "102880657.5")

            # 5. Twice the width: every distance and every box doubles, and the figure fits.
            geometry = dict(line.split("=", 1) for line in
                            run(["xdotool", "getwindowgeometry", "--shell", window], env).split())
            run(["xdotool", "windowsize", "--sync", window, str(2 * DESIGNED_CLIENT_WIDTH),
                 geometry["HEIGHT"]], env)
            click_in_window(env, window, 12, top + 150)

            def widened_and_whole():
                grab = grab_window(env, window, os.path.join(pictures, "figures-widened.png"))
                if grab.width != 2 * DESIGNED_CLIENT_WIDTH:
                    raise SessionFailed(f"the window is {grab.width} wide, not twice its design")
                for x in (25, 125, 185, 290, 390, 505):
                    if grab.pixel(2 * x, top + 60) != (0, 0, 0):
                        raise SessionFailed(f"no frame line at {2 * x} (designed at {x})")
                dots, _ = cut_mark(grab, 2 * left, top + box_top, 2 * width, height)
                if dots:
                    raise SessionFailed("the widened subtotal box still marks a cut")

            # Until the window has painted itself at its new width.
            until(widened_and_whole)

            # 6. Alt+A in the quantity box opens the About box and types no "a".
            wide_qty = (2 * QTY[0], QTY[1])
            click_in_window(env, window, wide_qty[0], top + wide_qty[1])
            press(env, "ctrl+a")
            type_text(env, "2")
            press(env, "alt+a")
            find_window(env, program, ABOUT_TITLE)
            no_report(env, program, "Alt+A in the quantity box")
            press(env, "Escape")
            wait_until_gone(env, program, ABOUT_TITLE)
            expect("the quantity after Alt+A", box_text(env, window, top, wide_qty), "2")
        finally:
            stop(program)
            stop(manager)

    return run_session


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program_path, pictures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(pictures, exist_ok=True)
    main_with_scratch(session(program_path, pictures), screen="1280x800x24")
    print("ok: pasted amounts, a typed minus, a mouse-pasted rate, a cut mark and a wider window")


if __name__ == "__main__":
    main()
