"""The Windows program in everyday use, driven by the keyboard alone and read by the probe and from
the screen: a paste and its undo, the keypad's decimal key and the other decimal mark, the labels'
access keys, the quantity's filter, and the width the window opens at. One session a run:

    everyday_sessions.py PROGRAM PROBE PREFIX SESSION

Sessions: paste-undo, decimal-keys, access-keys, quantity-filter, opening-width,
opening-width-bounded.
"""

import json
import os
import subprocess
import sys
import time

import wine_desktop
from sessions import boxes, cut_edge, expect, menu
from wine_desktop import SessionFailed

DESIGNED_WIDTH, DESIGNED_HEIGHT = wine_desktop.desktop.designed_client_size()

# Dark enough to be a character's ink on any of the boxes' backgrounds (as sessions.cut_edge).
INK = 330


def with_rate(windows, rate):
    with open(os.path.join(windows.folder, "Vat.dat"), "wb") as rate_file:
        rate_file.write(rate.encode() + b"\r\n")


def clipboard(windows):
    done = subprocess.run(["wine", windows.probe_path, "clipboard"], env=windows.env,
                          capture_output=True, text=True, timeout=wine_desktop.STEP_SECONDS,
                          check=True)
    return json.loads(done.stdout)["text"]


def paste_undo(scratch, env, program, probe):
    """A pasted amount replaces the figure in the box, and one Ctrl+Z (or the box's context menu's
    Undo) gives the figure before back, with its results."""
    windows = wine_desktop.WindowsSession(program, probe, scratch, env)
    with_rate(windows, "20")
    windows.start()
    windows.type("19.99")
    typed = ["19.99", "1", "19.99", "3.998", "23.988", "20"]
    windows.wait_for(lambda s: boxes(s) == typed, "the figures of 19.99")
    windows.copy("5.00")
    pasted = ["5.00", "1", "5", "1", "6", "20"]
    # Nothing selected, the cursor after the figure: the amount replaces it, not glued onto it.
    windows.press("End", "ctrl+v")
    state = windows.wait_for(lambda s: boxes(s) == pasted, "the figures of a pasted 5.00")
    expect("reports after the paste", state["reports"], [])
    windows.press("ctrl+z")
    state = windows.wait_for(lambda s: boxes(s) == typed, "the figures of 19.99 after Ctrl+Z")
    expect("reports after the undo", state["reports"], [])

    # The same through the context menu (Shift+F10), and Ctrl+Z then redoes the paste, as an edit
    # box's one step of undo does.
    windows.press("ctrl+v")
    windows.wait_for(lambda s: boxes(s) == pasted, "the figures of 5.00 pasted again")
    windows.press("shift+F10", "u")
    windows.wait_for(lambda s: boxes(s) == typed, "the figures of 19.99 after the menu's Undo")
    windows.press("ctrl+z")
    windows.wait_for(lambda s: boxes(s) == pasted, "the paste redone by a second Ctrl+Z")
    menu(windows, "Exit")
    windows.wait_for_exit("Exit")


def decimal_keys(scratch, env, program, probe):
    """Where the decimal separator is a comma, the keypad's decimal key types a comma whatever the
    keyboard makes of it; a point typed is refused, with a hint near the cursor that goes at the
    next key, or by itself."""
    windows = wine_desktop.WindowsSession(program, probe, scratch, env)
    windows.start()
    windows.type("12")
    windows.press("KP_Decimal")
    windows.wait_for(lambda s: s["boxes"]["ExVatPriceBox"] == "12,", "12 and the keypad's comma")
    windows.type("5")
    windows.wait_for(lambda s: boxes(s) == ["12,5", "1", "12,5", "0", "12,5", "0"],
                     "the figures of 12,5")
    hint = 'Use "," for decimals'
    windows.type(".")
    state = windows.wait_for(lambda s: s["tips"] == [hint], "the hint after a point")
    expect("the price after the point", state["boxes"]["ExVatPriceBox"], "12,5")
    windows.type("0")
    state = windows.wait_for(lambda s: s["tips"] == [], "the hint gone at the next key")
    expect("the price after the next key", state["boxes"]["ExVatPriceBox"], "12,50")
    windows.type(".")
    windows.wait_for(lambda s: s["tips"] == [hint], "the hint after a second point")
    # As long as a tooltip stays (five seconds by default), and a little more.
    windows.wait_for(lambda s: s["tips"] == [], "the hint gone by itself", 10)
    expect("the price at the end", windows.state()["boxes"]["ExVatPriceBox"], "12,50")
    menu(windows, "Exit")
    windows.wait_for_exit("Exit")


def access_keys(scratch, env, program, probe):
    """Alt with a label's underlined letter moves to its box: Alt+Q to the quantity, Alt+S to the
    subtotal, which takes the focus with its whole figure selected, ready to copy, and refuses
    typing; the menu's own access keys, Alt+A and Alt+E, still open About and leave."""
    windows = wine_desktop.WindowsSession(program, probe, scratch, env)
    with_rate(windows, "20")
    windows.start()
    windows.type("10")
    figures = ["10", "1", "10", "2", "12", "20"]
    windows.wait_for(lambda s: boxes(s) == figures, "the figures of 10")
    # The quantity, entered by its key, has its figure selected, ready to be typed over; left, it
    # shows no selection, as no box left does.
    windows.press("alt+q")
    state = windows.wait_for(lambda s: s["focus"] == "QtyCombo", "the quantity by Alt+Q")
    expect("the quantity's selection when entered", state["selection"], [0, 1])
    windows.press("alt+s")
    state = windows.wait_for(lambda s: s["focus"] == "SubTotalBox", "the subtotal by Alt+S")
    expect("the subtotal's selection", state["selection"], [0, 2])
    start, end = state["selections"]["QtyCombo"]
    if start != end:
        raise SessionFailed(f"the quantity, left, still has {start} to {end} selected")
    windows.press("ctrl+c")
    deadline = time.monotonic() + wine_desktop.STEP_SECONDS
    while (copied := clipboard(windows)) != "10":
        if time.monotonic() > deadline:
            raise SessionFailed(f"the clipboard holds {copied!r} after Ctrl+C in the subtotal")
        time.sleep(0.2)
    windows.type("5")
    windows.press("BackSpace")
    windows.stays(lambda s: boxes(s) == figures, "the figures after typing in the subtotal", 1.0)
    windows.press("alt+a")
    windows.wait_for(lambda s: s["about"] and s["about"]["visible"], "the About box by Alt+A")
    windows.press("Escape")
    windows.wait_for(lambda s: not s["about"]["visible"] and s["active"] == "TMainForm",
                     "the About box closed by Escape")
    windows.press("alt+e")
    expect("the exit code after Alt+E", windows.wait_for_exit("Alt+E"), 0)


def quantity_filter(scratch, env, program, probe):
    """The quantity is filtered as the other boxes are, and the filter's result is shown in the
    drop-down's field: a cut that leaves "e5" of "1e5" shows "5", and figures for 5."""
    windows = wine_desktop.WindowsSession(program, probe, scratch, env)
    windows.start()
    windows.type("2")
    windows.press("Tab")
    windows.type("1e5")
    windows.wait_for(lambda s: boxes(s) == ["2", "1e5", "200000", "0", "200000", "0"],
                     "the figures of a quantity of 1e5")
    windows.press("Home", "shift+Right", "ctrl+x")
    state = windows.wait_for(lambda s: boxes(s) == ["2", "5", "10", "0", "10", "0"],
                             "the quantity filtered to 5")
    expect("reports after the cut", state["reports"], [])
    menu(windows, "Exit")
    windows.wait_for_exit("Exit")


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
    picture = wine_desktop.desktop.grab_window(windows.env, "root",
                                               os.path.join(scratch, f"{box}.png"))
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
    x, y, width, height = state["places"][box]
    windows.rest_mouse(state["main"]["frame"][0] + 12, y + height + 40)
    windows.rest_mouse(x + width // 2, y + height // 2)
    windows.stays(lambda s: s["tips"] == [], f"no tooltip over {box}", 2.0)
    print(f"{box} shows {figure} whole, {room} pixels short of its end")


def opening_width(scratch, env, program, probe, dpis=(96, 192), bounded=False):
    """The window opens wide enough for everyday amounts, at its designed height, and no wider than
    the work area: at 96 and 192 dpi a price of 199.99 at a rate of 19 shows its total of 237.9881
    whole, and a quantity of 100 whole. `bounded`: the work area is narrower than the window would
    open, and bounds it."""
    key = r"HKCU\Control Panel\Desktop"
    for dpi in dpis:
        # A wine server takes the DPI when its desktop starts: the one of the scale before is
        # stopped first.
        wine_desktop.stop_wine(env)
        subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                        str(dpi), "/f"], env=env, check=True, capture_output=True, timeout=60)
        windows = wine_desktop.WindowsSession(program, probe, scratch, env, folder=f"at-{dpi}")
        with_rate(windows, "19")
        try:
            state = windows.start()
            main = state["main"]
            scale = dpi // 96
            expect("the window's DPI", main["dpi"], dpi)
            expect("the client area's height", main["client"][3], scale * DESIGNED_HEIGHT)
            wx, wy, ww, wh = state["work_area"]
            x, y, width, height = main["frame"]
            if x < wx or x + width > wx + ww:
                raise SessionFailed(f"the window at {main['frame']} reaches past the work area "
                                    f"{state['work_area']}")
            if main["client"][2] <= scale * DESIGNED_WIDTH:
                raise SessionFailed(f"the window opened {main['client'][2]} wide at {dpi} dpi, no "
                                    f"wider than designed")
            if bounded:
                expect("the frame's width on a narrower work area", width, ww)
            print(f"at {dpi} dpi the client area opens {main['client'][2:]}, the frame {width} "
                  f"wide on a work area {ww} wide")
            windows.type("199.99")
            windows.wait_for(lambda s: boxes(s) == ["199.99", "1", "199.99", "37.9981",
                                                    "237.9881", "19"],
                             "the figures of 199.99 at 19 %")
            shows_whole(windows, scratch, "TotalPriceBox", "237.9881")
            windows.press("Tab")
            windows.type("100")
            windows.wait_for(lambda s: s["boxes"]["QtyCombo"] == "100", "a quantity of 100")
            shows_whole(windows, scratch, "QtyCombo", "100")
            windows.screenshot(os.path.join(scratch, f"opening-{dpi}.png"))
            menu(windows, "Exit")
            windows.wait_for_exit("Exit")
        finally:
            windows.stop()
            subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                            "96", "/f"], env=env, capture_output=True, timeout=60)


SESSIONS = {
    "paste-undo": paste_undo,
    "decimal-keys": decimal_keys,
    "access-keys": access_keys,
    "quantity-filter": quantity_filter,
    "opening-width": opening_width,
    "opening-width-bounded": lambda *arguments: opening_width(*arguments, dpis=(192,),
                                                              bounded=True),
}


def main():
    name = sys.argv[4]
    session = SESSIONS[name]

    def run(scratch, env, program, probe):
        session(scratch, env, program, probe)
        print(f"{name}: passed")

    # At 192 dpi the window opens wider than 1280 pixels: the bounded session's screen is not as
    # wide.
    screen = {"opening-width": "1600x1000x24", "opening-width-bounded": "1280x800x24"}
    wine_desktop.run(run, language="de_DE.UTF-8" if name == "decimal-keys" else "C.UTF-8",
                     screen=screen.get(name, "1024x768x24"))


if __name__ == "__main__":
    main()
