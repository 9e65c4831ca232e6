"""The Windows program in everyday use, driven by the keyboard alone and read by the probe and from
the screen: a paste and its undo, the keypad's decimal key and the other decimal mark, the labels'
access keys, the quantity's filter, and the width the window opens at. One session a run:

    everyday_sessions.py PROGRAM PROBE PREFIX SESSION

Sessions: paste-undo, decimal-keys, access-keys, quantity-filter, opening-width,
opening-width-bounded.
"""

import os

import sessions
from desktop_harness import (MENU_KEYS, SessionFailed, WindowsSession, expect, grab_window, main_form,
                             set_dpi, stop_wine, texts_in, write_rate_file)
from sessions import INK, cut_edge, rest_over


def paste_undo(scratch, env, program, probe):
    """A pasted amount replaces the figure in the box, and one Ctrl+Z (or the box's context menu's
    Undo) gives the figure before back, with its results."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "20")
    windows.start()
    windows.type("19.99")
    typed = ["19.99", "1", "19.99", "3.998", "23.988", "20"]
    windows.wait_for_boxes(typed, "the figures of 19.99")
    windows.copy("5.00")
    pasted = ["5.00", "1", "5", "1", "6", "20"]
    # Nothing selected, the cursor after the figure: the amount replaces it, not glued onto it.
    # Then the same through the context menu (Shift+F10), and Ctrl+Z then redoes the paste, as an
    # edit box's one step of undo does.
    steps = [
        (["End", "ctrl+v"], pasted, "a pasted 5.00"),
        (["ctrl+z"], typed, "19.99 after Ctrl+Z"),
        (["ctrl+v"], pasted, "5.00 pasted again"),
        (["shift+F10", "u"], typed, "19.99 after the menu's Undo"),
        (["ctrl+z"], pasted, "the paste redone by a second Ctrl+Z"),
    ]
    for keys, figures, what in steps:
        windows.press(*keys)
        state = windows.wait_for_boxes(figures, f"the figures of {what}")
        expect(f"reports after {what}", state["reports"], [])
    windows.leave_by_exit()


def decimal_keys(scratch, env, program, probe):
    """Where the decimal separator is a comma, the keypad's decimal key types a comma whatever the
    keyboard makes of it; a point typed stays as typed, read as a pasted amount is, with a hint
    near the cursor that goes at the next key, or by itself; the box shows the comma's form once
    it is left. The locale is German, and so are the program's words."""
    windows = WindowsSession(program, probe, scratch, env, language="de")
    windows.start()
    windows.type("12")
    windows.press("KP_Decimal")
    windows.wait_for(lambda s: s["boxes"]["ExVatPriceBox"] == "12,", "12 and the keypad's comma")
    windows.type("5")
    windows.wait_for_boxes(["12,5", "1", "12,5", "0", "12,5", "0"], "the figures of 12,5")
    hint = texts_in(windows.language)["separator_hints"][","]
    # Each key typed, the hint it leaves, and the price after it.
    for key, tips, price, what in (("period", [hint], "12,5.", "the hint after a point"),
                                   ("BackSpace", [], "12,5", "the hint gone at the next key"),
                                   ("period", [hint], "12,5.", "the hint after a second point")):
        windows.press(key)
        state = windows.wait_for(lambda s, tips=tips: s["tips"] == tips, what)
        expect(f"the price with {what}", state["boxes"]["ExVatPriceBox"], price)
        expect(f"the total with {what}", state["boxes"]["TotalPriceBox"], "12,5")
    # As long as a tooltip stays (five seconds by default), and a little more.
    windows.wait_for(lambda s: s["tips"] == [], "the hint gone by itself", 10)
    windows.press("Tab")
    windows.wait_for(lambda s: s["boxes"]["ExVatPriceBox"] == "12,5", "the price once left")
    windows.leave_by_exit()


def access_keys(scratch, env, program, probe):
    """Alt with a label's underlined letter moves to its box: Alt+Q to the quantity, Alt+S to the
    subtotal, which takes the focus with its whole figure selected, ready to copy, and refuses
    typing; F1 opens About from there, Alt+A types and opens nothing, and Alt+F then X leave."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "20")
    windows.start()
    windows.type("10")
    figures = ["10", "1", "10", "2", "12", "20"]
    windows.wait_for_boxes(figures, "the figures of 10")
    # The quantity, entered by its key, has its figure selected, ready to be typed over; left, it
    # shows no selection, as no box left does.
    windows.press("alt+q")
    state = windows.wait_for(lambda s: s["focus"] == "QtyCombo", "the quantity by Alt+Q")
    expect("the quantity's selection when entered", state["selection"], [0, 1])
    # Alt+Down opens the quantity's list at the quantity shown, and only the list: the menu bar
    # stays as it was, so Down and Enter choose the next quantity rather than a menu's command.
    windows.press("alt+Down", "Down", "Return")
    windows.wait_for_boxes(["10", "2", "20", "4", "24", "20"], "2 chosen from the list")
    windows.press("alt+q")
    windows.wait_for(lambda s: s["focus"] == "QtyCombo" and s["selection"] == [0, 1],
                     "the quantity selected again")
    windows.type("1")
    windows.wait_for_boxes(figures, "the quantity of 1 again")
    windows.press("alt+s")
    state = windows.wait_for(lambda s: s["focus"] == "SubTotalBox", "the subtotal by Alt+S")
    expect("the subtotal's selection", state["selection"], [0, 2])
    start, end = state["selections"]["QtyCombo"]
    if start != end:
        raise SessionFailed(f"the quantity, left, still has {start} to {end} selected")
    windows.press("ctrl+c")
    windows.wait_for_clipboard("10", "Ctrl+C in the subtotal")
    windows.type("5")
    windows.press("BackSpace")
    windows.stays(lambda s: windows.boxes(s) == figures, "the figures after typing in the subtotal",
                  1.0)
    windows.press("alt+a")
    windows.stays(lambda s: not (s["about"] and s["about"]["visible"]) and
                  windows.boxes(s) == figures, "nothing after Alt+A", 1.0)
    windows.press("F1")
    windows.wait_for(lambda s: s["about"] and s["about"]["visible"], "the About box by F1")
    windows.press("Escape")
    windows.wait_for(lambda s: not s["about"]["visible"] and s["active"] == "TMainForm",
                     "the About box closed by Escape")
    windows.press(*MENU_KEYS["Exit"])
    expect("the exit code after Alt+F, X", windows.wait_for_exit("Alt+F, X"), 0)


def quantity_filter(scratch, env, program, probe):
    """The quantity is filtered as the other boxes are, and the filter's result is shown in the
    drop-down's field: a cut that leaves "e5" of "1e5" shows "5", and figures for 5."""
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()
    windows.type("2")
    windows.press("Tab")
    windows.type("1e5")
    windows.wait_for_boxes(["2", "1e5", "200000", "0", "200000", "0"],
                           "the figures of a quantity of 1e5")
    windows.press("Home", "shift+Right", "ctrl+x")
    state = windows.wait_for_boxes(["2", "5", "10", "0", "10", "0"], "the quantity filtered to 5")
    expect("reports after the cut", state["reports"], [])
    windows.leave_by_exit()


def ink(picture, area):
    """The columns of a text area that hold any character's ink."""
    x, y, width, height = area
    return [column for column in range(x, x + width)
            if any(sum(picture.pixel(column, row)) < INK for row in range(y, y + height))]


def shows_whole(windows, scratch, box, figure):
    """Whether `box` shows `figure` whole: its text starts at its first character, no cut mark's
    dots end it, its ink stops short of the text area's right edge (a figure cut there runs into
    the edge), and no tooltip offers the figure when the pointer rests over it."""
    state = windows.state()
    expect(f"{box}'s text", state["boxes"][box], figure)
    expect(f"the first character {box} shows", state["first_shown"][box], 0)
    picture = grab_window(windows.env, "root", os.path.join(scratch, f"{box}.png"))
    if cut_edge(picture, state["places"][box], "right") == "dots":
        raise SessionFailed(f"{figure} in {box} ends in a cut mark")
    area = state["text_areas"][box]
    columns = ink(picture, area)
    if not columns:
        raise SessionFailed(f"{box} shows nothing in its text area {area}")
    room = area[0] + area[2] - 1 - columns[-1]
    # A mark's two pixels of room, and a caret's column after the figure in a box being typed in.
    if room < 3:
        raise SessionFailed(f"{figure} in {box} reaches {room} pixels from its text area's end: "
                            f"cut")
    rest_over(windows, state, box, away=40)
    windows.stays(lambda s: s["tips"] == [], f"no tooltip over {box}", 2.0)
    print(f"{box} shows {figure} whole, {room} pixels short of its end")


def opening_width(scratch, env, program, probe, dpis=(96, 192), bounded=False):
    """The window opens wide enough for everyday amounts, at its designed height, and no wider than
    the work area: at 96 and 192 dpi a price of 199.99 at a rate of 19 shows its total of 237.9881
    whole, and a quantity of 100 whole. `bounded`: the work area is narrower than the window would
    open, and bounds it."""
    designed_width, designed_height = main_form()["bounds"][2:]
    for dpi in dpis:
        # A wine server takes the DPI when its desktop starts: the one of the scale before is
        # stopped first.
        stop_wine(env)
        set_dpi(env, dpi)
        windows = WindowsSession(program, probe, scratch, env, folder=f"at-{dpi}")
        write_rate_file(windows.folder, "19")
        try:
            state = windows.start()
            main = state["main"]
            scale = dpi // 96
            expect("the window's DPI", main["dpi"], dpi)
            expect("the client area's height", main["client"][3], scale * designed_height)
            wx, wy, ww, wh = state["work_area"]
            x, y, width, height = main["frame"]
            if x < wx or x + width > wx + ww:
                raise SessionFailed(f"the window at {main['frame']} reaches past the work area "
                                    f"{state['work_area']}")
            if main["client"][2] <= scale * designed_width:
                raise SessionFailed(f"the window opened {main['client'][2]} wide at {dpi} dpi, no "
                                    f"wider than designed")
            if bounded:
                expect("the frame's width on a narrower work area", width, ww)
            print(f"at {dpi} dpi the client area opens {main['client'][2:]}, the frame {width} "
                  f"wide on a work area {ww} wide")
            windows.type("199.99")
            windows.wait_for_boxes(["199.99", "1", "199.99", "37.9981", "237.9881", "19"],
                                   "the figures of 199.99 at 19 %")
            shows_whole(windows, scratch, "TotalPriceBox", "237.9881")
            windows.press("Tab")
            windows.type("100")
            windows.wait_for(lambda s: s["boxes"]["QtyCombo"] == "100", "a quantity of 100")
            shows_whole(windows, scratch, "QtyCombo", "100")
            windows.screenshot(os.path.join(scratch, f"opening-{dpi}.png"))
            windows.leave_by_exit()
        finally:
            windows.stop()
            set_dpi(env, 96, check=False)


SESSIONS = {
    "paste-undo": paste_undo,
    "decimal-keys": decimal_keys,
    "access-keys": access_keys,
    "quantity-filter": quantity_filter,
    "opening-width": opening_width,
    "opening-width-bounded": lambda *arguments: opening_width(*arguments, dpis=(192,),
                                                              bounded=True),
}
# At 192 dpi the window opens wider than 1280 pixels: the bounded session's screen is not as wide.
SCREENS = {"opening-width": "1600x1000x24", "opening-width-bounded": "1280x800x24"}


if __name__ == "__main__":
    sessions.main(SESSIONS, with_pictures=(), screens=SCREENS, comma_locale=("decimal-keys",))
