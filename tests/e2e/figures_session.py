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
- Alt+A in the quantity box types nothing, and F1 there opens the About box.

Usage: figures_session.py <corvalin executable> <folder for the screenshots>
"""

import os

from desktop_harness import (STEP_SECONDS, SessionFailed, about_form, box_bounds, box_spot,
                             click_in_window, client_top, copy_focused_box, expect, find_window,
                             grab_window, main_form, main_with_scratch, narrow_to_design, present,
                             press, program_and_folder, report_caption, resize_width, run,
                             set_clipboard, start_program, start_window_manager, stays_away, stop,
                             type_text, until, wait_until_gone, write_rate_file)

# A point of the client area beside every box and label, where a click leaves no box the cursor.
BLANK = (12, 150)
# The columns of the frame around the figures and of the lines between them, as the window draws
# them at its designed width.
FRAME_LINES = (25, 125, 185, 290, 390, 505)


def shown_windows(env, program):
    """How many windows of the program are mapped now, a popup menu's among them."""
    return len(run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)], env,
                   check=False).stdout.split())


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
        write_rate_file(scratch, "20")
        program = start_program(program_path, scratch, env)
        report, about = report_caption(program_path), about_form()["caption"]
        try:
            window = find_window(env, program)
            narrow_to_design(env, window)
            top = client_top(grab_window(env, window, os.path.join(pictures, "figures-start.png")))

            def click_box(box, button="1", widened=1):
                x, y = box_spot(box, widened)
                click_in_window(env, window, x, top + y, button)

            def box_text(box, widened=1):
                click_box(box, widened=widened)
                return copy_focused_box(env)

            def retype(box, text):
                click_box(box)
                press(env, "ctrl+a")
                type_text(env, text)

            def no_report(what):
                """An absence, which only a length of time can show: no report for the whole
                of it."""
                try:
                    stays_away(env, program, report, 1.0)
                except SessionFailed as failure:
                    raise SessionFailed(f"{what}: {failure}") from None

            # 1. Pasted amounts, by the keyboard and from the context menu.
            set_clipboard(env, "€ 99,90")
            click_box("ExVatPriceBox")
            press(env, "ctrl+a", "ctrl+v")
            no_report("pasting '€ 99,90'")
            grab_window(env, window, os.path.join(pictures, "figures-pasted.png"))
            expect("the total of a pasted '€ 99,90'", box_text("TotalPriceBox"), "119.88")
            expect("the pasted price", box_text("ExVatPriceBox"), "99.90")

            set_clipboard(env, "12 34")
            press(env, "ctrl+a", "ctrl+v")
            grab_window(env, find_window(env, program, report, seconds=STEP_SECONDS),
                        os.path.join(pictures, "figures-refused-paste.png"))
            press(env, "Return")
            wait_until_gone(env, program, report)
            expect("the price after a refused paste", box_text("ExVatPriceBox"), "99.90")

            set_clipboard(env, "1.234,56")
            windows_before = shown_windows(env, program)
            click_box("ExVatPriceBox", button="3")
            until(lambda: present(shown_windows(env, program) > windows_before,
                                  "context menu of the price box"))
            press(env, "ctrl+a")  # no effect in the open menu
            press(env, "p")  # the menu's Paste
            no_report("pasting '1.234,56' from the context menu")
            expect("the price pasted from the context menu", box_text("ExVatPriceBox"), "1234.56")

            # 2. A minus sign typed before a number.
            retype("ExVatPriceBox", "-5")
            no_report("typing '-5'")
            expect("the total of -5", box_text("TotalPriceBox"), "-6")

            # 3. A rate pasted with the mouse alone: the middle button pastes the selection.
            retype("ExVatPriceBox", "100")
            click_box("VatRateBox")
            press(env, "ctrl+a", "Delete")
            set_clipboard(env, "5", selection="primary")
            click_box("VatRateBox", button="2")
            until(lambda: expect("the VAT at a rate pasted with the mouse", box_text("VatBox"),
                                 "5"))
            grab_window(env, window, os.path.join(pictures, "figures-rate-pasted.png"))
            expect("the rate pasted with the mouse", box_text("VatRateBox"), "5")

            # 4. A long figure: rate 20, quantity 3, a total of 123456789.
            for box, text in (("VatRateBox", "20"), ("QtyCombo", "3"),
                              ("TotalPriceBox", "123456789")):
                retype(box, text)
            click_in_window(env, window, BLANK[0], top + BLANK[1])  # no box has the cursor
            left, box_top, width, height = box_bounds("SubTotalBox")

            def marked_cut():
                grab = grab_window(env, window, os.path.join(pictures, "figures-cut.png"))
                dots, clear = cut_mark(grab, left, top + box_top, width, height)
                if not (dots and clear):
                    raise SessionFailed(f"the cut subtotal shows no mark (dots {dots}, "
                                        f"clear {clear})")

            # Until the window has painted the figures typed last.
            until(marked_cut)
            expect("the whole subtotal", box_text("SubTotalBox"), "102880657.5")

            # 5. Twice the width: every distance and every box doubles, and the figure fits.
            wide = 2 * main_form()["bounds"][2]
            resize_width(env, window, wide)
            click_in_window(env, window, BLANK[0], top + BLANK[1])

            def widened_and_whole():
                grab = grab_window(env, window, os.path.join(pictures, "figures-widened.png"))
                if grab.width != wide:
                    raise SessionFailed(f"the window is {grab.width} wide, not twice its design")
                for x in FRAME_LINES:
                    if grab.pixel(2 * x, top + 60) != (0, 0, 0):
                        raise SessionFailed(f"no frame line at {2 * x} (designed at {x})")
                wide_left, _, wide_width, _ = box_bounds("SubTotalBox", widened=2)
                dots, _ = cut_mark(grab, wide_left, top + box_top, wide_width, height)
                if dots:
                    raise SessionFailed("the widened subtotal box still marks a cut")

            # Until the window has painted itself at its new width.
            until(widened_and_whole)

            # 6. Alt+A in the quantity box types no "a"; F1 opens the About box from there.
            click_box("QtyCombo", widened=2)
            press(env, "ctrl+a")
            type_text(env, "2")
            press(env, "alt+a", "F1")
            find_window(env, program, about)
            no_report("Alt+A and F1 in the quantity box")
            press(env, "Escape")
            wait_until_gone(env, program, about)
            expect("the quantity after Alt+A", box_text("QtyCombo", widened=2), "2")
        finally:
            stop(program)
            stop(manager)

    return run_session


def main():
    program_path, pictures = program_and_folder(__doc__)
    main_with_scratch(session(program_path, pictures), screen="1280x800x24")
    print("ok: pasted amounts, a typed minus, a mouse-pasted rate, a cut mark and a wider window")


if __name__ == "__main__":
    main()
