"""The Windows program under wine, driven with xdotool as a person drives it and read by the probe
as another process reads it. One session a run:

    sessions.py PROGRAM PROBE PREFIX SESSION [PICTURES]

Sessions: typing, about, report, comma, failed-save, end-session, failed-save-at-end-session,
unreadable-rate-file, saved-on-change, second-instance, program-folder, high-dpi, pasted,
cut-figure.
"""

import os
import shutil
import sys

from desktop_harness import (SessionFailed, WindowsSession, about_form, boxes, expect,
                             expect_centred_over, expect_sentence, expect_within, grab_window,
                             main_form, main_title, present, report_caption, run,
                             run_windows_session, set_dpi, still_running, until, version_line,
                             write_rate_file)

SAVE_FAILED = "The VAT rate could not be saved to Vat.dat: "
READ_FAILED = "The VAT rate could not be read from Vat.dat: "


def typing(scratch, env, program, probe):
    """Types a price, then a rate, and leaves by Exit: Vat.dat holds the rate and CR LF."""
    windows = WindowsSession(program, probe, scratch, env)
    state = windows.start()
    expect("the caption", state["main"]["caption"], main_title())
    expect("the boxes at the start", windows.boxes(state), ["0", "1", "", "", "", "0"])
    # A screen reader reads each box's designed name, its whole label, as the Qt windows give it:
    # not the first of two labels, not a label's " = ", not the quantity's value.
    expect("the boxes' accessible names", [state["names"][box] for box in boxes()],
           [main_form()["controls"][box]["accessibleName"] for box in boxes()])
    windows.type("100")
    windows.type_rate("17.5")
    windows.wait_for_boxes(["100", "1", "100", "17.5", "117.5", "17.5"],
                           "the amounts of 100 at 17.5 %")
    windows.leave_by_exit()
    expect("Vat.dat", windows.rate_file(), b"17.5\r\n")


def about(scratch, env, program, probe, pictures=None):
    """About opens the box, titled as designed, centred over the main window, with the title and
    version lines and a Close button that Enter and Space press; Escape closes it too; About shows
    it again."""
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()
    for time_round in (1, 2):
        shown = windows.about_comes_and_goes(
            os.path.join(pictures, "windows-about.png") if pictures and time_round == 1 else None)
        expect("the title line", shown["ProgramLabel"], main_title())
        expect("the version line", shown["VersionLabel"], version_line())
        expect("the About box's caption", shown["caption"], about_form()["caption"])
        expect("its button", shown["CloseButton"], "Close")
    for key in ("Return", "space"):
        windows.choose("About")
        state = windows.wait_for(lambda s: s["about"] and s["about"]["visible"], "the About box")
        expect_centred_over("the About box", state["about"]["frame"], state["main"]["frame"], 1)
        windows.press(key)
        windows.wait_for(lambda s: not s["about"]["visible"], f"the About box closed by {key}")
    windows.leave_by_exit()


def report(scratch, env, program, probe):
    """A failure is reported once, centred over the main window; Enter, Escape or Space closes the
    report for good: the key's release in the rate box does not start the failed step again."""
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()

    def reported_and_closed(closing_key):
        state = windows.wait_for(lambda s: len(s["reports"]) == 1, "the report of quantity 1e400")
        shown = state["reports"][0]
        expect("the report's text", shown["text"], "Floating point overflow.")
        expect("the report's caption", shown["caption"], report_caption(program))
        expect_centred_over("the report", shown["frame"], state["main"]["frame"], 1)
        windows.press(closing_key)
        windows.wait_for(lambda s: not s["reports"], f"the report closed by {closing_key}")
        # Long enough for a second report to have come, were the release to count.
        windows.stays(lambda s: not s["reports"], f"no report after {closing_key}", 1.0)

    windows.press("Tab")  # to the quantity, its text selected
    windows.type("1e400")
    reported_and_closed("Return")
    # Back past the price into the rate box: the Tab's release there recalculates, and fails on
    # the quantity again.
    windows.press("shift+Tab", "shift+Tab")
    reported_and_closed("Escape")
    windows.type("7")
    reported_and_closed("space")
    windows.press("Tab", "Tab", "End", "shift+Home")  # past the price to the quantity
    windows.type("2")
    windows.wait_for_boxes(["0", "2", "0", "0", "0", "7"], "quantity 2")
    windows.leave_by_exit()
    expect("Vat.dat", windows.rate_file(), b"7\r\n")


def comma(scratch, env, program, probe):
    """In a locale whose decimal separator is a comma, the boxes show and read a comma; the rate
    file keeps its point. The locale is German, and so are the program's words."""
    windows = WindowsSession(program, probe, scratch, env, language="de")
    write_rate_file(windows.folder, "17.5")
    state = windows.start()
    expect("the rate box", state["boxes"]["VatRateBox"], "17,5")
    windows.type("10")
    windows.press("Tab")  # to the quantity
    windows.press("Down")
    windows.wait_for_boxes(["10", "2", "20", "3,5", "23,5", "17,5"], "the amounts with commas")
    windows.press("shift+Tab", "shift+Tab")  # back past the price to the rate
    windows.type("12,25")
    windows.wait_for_boxes(["10", "2", "20", "2,45", "22,45", "12,25"], "a rate typed with a comma")
    # A point typed from another keyboard's habit is read as the decimal mark it meant, not
    # dropped (125); the box shows the comma once it is left.
    windows.press("Tab")  # round to the price, its figure selected
    windows.type("12.5")
    windows.wait_for_boxes(["12.5", "2", "25", "3,0625", "28,0625", "12,25"], "12.5 typed")
    windows.press("Tab")
    windows.wait_for_boxes(["12,5", "2", "25", "3,0625", "28,0625", "12,25"], "12,5 once left")
    windows.leave_by_exit()
    expect("Vat.dat", windows.rate_file(), b"12.25\r\n")


def the_report(windows, what):
    """The text of the one report open, once it is."""
    return windows.wait_for(lambda s: len(s["reports"]) == 1, what)["reports"][0]["text"]


def typed_and_not_saved(windows):
    """Types a rate where a folder stands in the file's place, made after the start found no file,
    which can't be replaced: the save a second later fails, its report is closed, and the rate
    stays unsaved, so the end of the program saves it again. Only an edited rate is saved then."""
    os.mkdir(os.path.join(windows.folder, "Vat.dat"))
    windows.press("shift+Tab")  # back round to the rate
    windows.type("21")
    expect_sentence("the report of the save after typing",
                    the_report(windows, "the report of the save after typing"), SAVE_FAILED)
    windows.press("Return")
    windows.wait_for(lambda s: not s["reports"], "the report after typing closed")


def failed_save(scratch, env, program, probe):
    """A save that fails is reported with its reason, and the program still ends."""
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()
    typed_and_not_saved(windows)
    windows.choose("Exit")
    expect_sentence("the report of the failed save",
                    the_report(windows, "the report of the failed save"), SAVE_FAILED)
    windows.press("Return")
    expect("the exit code", windows.wait_for_exit("the report's OK"), 0)
    if not os.path.isdir(os.path.join(windows.folder, "Vat.dat")):
        raise SessionFailed("the folder named Vat.dat was replaced")


def unreadable_rate_file(scratch, env, program, probe):
    """A Vat.dat that can't be read (a folder) is reported at start, and left as it was."""
    windows = WindowsSession(program, probe, scratch, env)
    os.mkdir(os.path.join(windows.folder, "Vat.dat"))
    windows.launch()
    # Until the main window is made the probe finds nothing to read.
    text = windows.wait_for(lambda s: len(s.get("reports", [])) == 1, "the start-up report",
                            windows.WINDOW_APPEAR_SECONDS)["reports"][0]["text"]
    expect_sentence("the start-up report", text, READ_FAILED)
    print(f"the start-up report: {text}")
    windows.press("Return")
    windows.wait_for_main_window()
    windows.leave_by_exit()
    expect("Vat.dat after Exit", os.listdir(os.path.join(windows.folder, "Vat.dat")), [])


def saved_on_change(scratch, env, program, probe):
    """A typed rate is on the disk a moment after the typing stops: killing the program keeps it."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "17.5")
    windows.start()
    windows.type_rate("21")
    until(lambda: expect("Vat.dat after typing 21", windows.rate_file(), b"21\r\n"),
          windows.STEP_SECONDS)
    windows.process.kill()
    windows.process.wait(timeout=windows.STEP_SECONDS)
    expect("Vat.dat after the kill", windows.rate_file(), b"21\r\n")


def end_session(scratch, env, program, probe):
    """When Windows ends the session, the rate is saved as Exit saves it."""
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()
    windows.type_rate("21")
    if not windows.probe("end-session")["allowed"]:
        raise SessionFailed("the main window refused to let the session end")
    expect("Vat.dat at the end of the session", windows.rate_file(), b"21\r\n")
    windows.wait_for_exit("the end of the session")


def failed_save_at_end_session(scratch, env, program, probe):
    """A save that fails while Windows ends the session opens no box to hold the end up: the
    window answers at once, and the failure's sentence goes to the event log. Wine's event log
    keeps nothing; it writes an error event to its debug output, which the session reads."""
    env = dict(env, WINEDEBUG="-all,err+eventlog")
    windows = WindowsSession(program, probe, scratch, env)
    windows.start()
    typed_and_not_saved(windows)
    folder = os.path.join(windows.folder, "Vat.dat")
    ended = windows.probe("end-session")
    expect("the end of the session allowed and answered", [ended["allowed"], ended["answered"]],
           [True, True])
    expect("reports open when the window answered", ended["reports"], 0)
    if ended["milliseconds"] >= 1000:
        raise SessionFailed(f"the window took {ended['milliseconds']} ms to let the session end")
    expect("the exit code", windows.wait_for_exit("the end of the session"), 0)
    expect("the folder named Vat.dat", os.listdir(folder), [])
    log = open(windows.log, encoding="utf-8", errors="replace").read()
    events = [line for line in log.splitlines() if "eventlog" in line and SAVE_FAILED in line]
    if len(events) != 1:
        raise SessionFailed(f"the event log saw {len(events)} events of the failed save; the "
                            f"program's output:\n{log}")
    print(f"the event: {events[0]}")


def second_instance(scratch, env, program, probe):
    """A second instance opens beside the first, not over it, and whole on the work area."""
    first = WindowsSession(program, probe, scratch, env, folder="first")
    first.start()
    second = WindowsSession(program, probe, scratch, env, folder="second")
    # Both windows carry one title: the probe tells them apart.
    second.launch()

    def both_shown():
        still_running(second.process, " (the second instance)")
        return present(len((seen := second.probe("frames"))["frames"]) == 2 and seen,
                       "second main window on the desktop")
    seen = until(both_shown, second.WINDOW_APPEAR_SECONDS, every=0.2)
    frames = seen["frames"]
    if frames[0][:2] == frames[1][:2]:
        raise SessionFailed(f"both instances stand at {frames[0][:2]}")
    print(f"the two frames: {frames}")
    for frame in frames:
        expect_within("a window", frame, seen["work_area"])
    for windows in (second, first):
        windows.stop()


def program_folder(scratch, env, program, probe):
    """Started from its own folder, as a double-click on corvalin.exe starts it, the program keeps
    the rate in the user's profile folder, where its Start-menu shortcut starts it, and writes
    nothing beside itself."""
    shown = run(["wine", "cmd", "/c", "echo %USERPROFILE%"], env, seconds=60).stdout
    profile = run(["winepath", "-u", shown.strip()], env, seconds=60).stdout.strip()
    if not os.path.isdir(profile):
        raise SessionFailed(f"the profile folder {profile} is not there")
    profile_rate = os.path.join(profile, "Vat.dat")
    if os.path.exists(profile_rate):
        os.remove(profile_rate)
    folder = os.path.join(scratch, "Corvalin")
    os.makedirs(folder)
    copy = os.path.join(folder, "corvalin.exe")
    shutil.copy(program, copy)
    windows = WindowsSession(copy, probe, scratch, env, folder="Corvalin")
    try:
        windows.start()
        windows.type_rate("19")
        windows.leave_by_exit()
        expect("Vat.dat in the profile folder",
               open(profile_rate, "rb").read() if os.path.exists(profile_rate) else None,
               b"19\r\n")
        expect("the program's folder", sorted(os.listdir(folder)), ["corvalin.exe"])
    finally:
        # The prefix is shared: the next session starts without it.
        if os.path.exists(profile_rate):
            os.remove(profile_rate)


def high_dpi(scratch, env, program, probe, pictures=None):
    """At 192 dpi the window is twice its designed size and on the screen; so is the About box."""
    set_dpi(env, 192)
    designed_width, designed_height = main_form()["bounds"][2:]
    try:
        windows = WindowsSession(program, probe, scratch, env)
        state = windows.start()
        main = state["main"]
        expect("the window's DPI", main["dpi"], 192)
        # Its height is the designed one; it opens wider than designed, for everyday amounts.
        expect("the client area's height", main["client"][3], 2 * designed_height)
        if main["client"][2] < 2 * designed_width:
            raise SessionFailed(f"the client area is {main['client'][2]} wide, narrower than "
                                f"twice the designed {designed_width}")
        expect_within("the window", main["frame"], state["work_area"])
        windows.type("100")
        windows.type_rate("20")
        windows.wait_for_boxes(["100", "1", "100", "20", "120", "20"], "the amounts at 192 dpi")
        if pictures:
            windows.screenshot(os.path.join(pictures, "windows-192dpi.png"))
        shown = windows.about_comes_and_goes(
            os.path.join(pictures, "windows-about-192dpi.png") if pictures else None)
        expect("the About box's client area", shown["client"][2:],
               [2 * size for size in about_form()["bounds"][2:]])
        windows.leave_by_exit()
    finally:
        set_dpi(env, 96, check=False)


def pasted(scratch, env, program, probe):
    """An amount copied from elsewhere and pasted (Ctrl+V, Shift+Insert, or WM_PASTE sent by
    another program) is read as one, whichever marks it is written with; a text that is not one
    amount is refused with a report and changes nothing."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "20")
    windows.start()  # the price box has the keyboard

    def pasted_as(text, keys, figures, by):
        windows.copy(text)
        windows.press(*keys)
        state = windows.wait_for_boxes(figures, f"the figures of {text!r} pasted by {by}")
        expect(f"reports after {text!r} pasted by {by}", state["reports"], [])

    def refused(text, keys, figures, by):
        windows.copy(text)
        windows.press(*keys)
        state = windows.wait_for(lambda s: len(s["reports"]) == 1,
                                 f"the report of {text!r} pasted by {by}")
        expect(f"the report's text after {by}", state["reports"][0]["text"],
               f"The clipboard holds no single amount: '{text}'.")
        expect(f"the boxes while the report of {by} is open", windows.boxes(state), figures)
        windows.press("Return")
        state = windows.wait_for(lambda s: not s["reports"], "the report closed")
        expect(f"the boxes after the refused {by}", windows.boxes(state), figures)

    price = ["1234.56", "1", "1234.56", "246.912", "1481.472", "20"]
    # The decimal comma of a rate copied from a German page reads with the locale's point.
    rate = ["1234.56", "1", "1234.56", "95.06112", "1329.62112", "7.7"]
    pasted_as("€ 1.234,56", ["ctrl+a", "ctrl+v"], price, "Ctrl+V")
    refused("12 34", ["ctrl+a", "ctrl+v"], price, "Ctrl+V")
    pasted_as("7,7", ["shift+Tab", "ctrl+a", "ctrl+v"], rate, "Ctrl+V in the rate box")
    # Shift+Insert is read as Ctrl+V is: the text that is no amount refused the same way, and an
    # amount with a decimal comma read as one (the box's own paste would read 2.0005).
    refused("12 34", ["ctrl+a", "shift+Insert"], rate, "Shift+Insert")
    pasted_as("2.000,5", ["Tab", "ctrl+a", "shift+Insert"],
              ["2000.5", "1", "2000.5", "154.0385", "2154.5385", "7.7"],
              "Shift+Insert in the price box")

    # Another program asking the quantity to paste: the words around the number are dropped.
    windows.copy("3 pcs")
    windows.probe("paste", "QtyCombo")
    state = windows.wait_for_boxes(["2000.5", "3", "6001.5", "462.1155", "6463.6155", "7.7"],
                                   "the figures of '3 pcs' pasted into the quantity by WM_PASTE")
    expect("reports after '3 pcs'", state["reports"], [])
    windows.leave_by_exit()
    expect("Vat.dat", windows.rate_file(), b"7.7\r\n")


def arrivals(scratch, env, program, probe):
    """Every way a paste reaches a box (Ctrl+V, Shift+Insert, the context menu's Paste, WM_PASTE
    sent by another program), into every box that can be typed in, the quantity's drop-down
    included: "1.234,5" is read as 1234.5, which the box's own paste would make 1.2345, and
    "2 x 3" is refused with a warning and changes nothing."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "20")
    windows.start()
    access = {"ExVatPriceBox": "alt+p", "QtyCombo": "alt+q", "TotalPriceBox": "alt+t",
              "VatRateBox": "alt+r"}
    ways = {"Ctrl+V": ["ctrl+v"], "Shift+Insert": ["shift+Insert"],
            "the context menu's Paste": ["shift+F10", "p"], "WM_PASTE": None}
    for box, key in access.items():
        for way, keys in ways.items():
            for text, taken in (("1.234,5", True), ("2 x 3", False)):
                # Another program's WM_PASTE waits for the answer, which a report holds up: its
                # refusal is Ctrl+V's.
                if keys is None and not taken:
                    continue
                windows.copy(text)
                windows.press(key)  # the box, its whole text selected
                before = windows.wait_for(lambda s: s["focus"] == box, f"{box} by {key}")
                if keys is None:
                    windows.probe("paste", box)
                else:
                    windows.press(*keys)
                what = f"{text!r} pasted into {box} by {way}"
                if taken:
                    state = windows.wait_for(lambda s: s["boxes"][box] == "1234.5", what)
                    expect(f"reports after {what}", state["reports"], [])
                    continue
                state = windows.wait_for(lambda s: len(s["reports"]) == 1, f"the report of {what}")
                expect(f"the report of {what}", state["reports"][0]["text"],
                       "The clipboard holds no single amount: '2 x 3'.")
                windows.press("Return")
                state = windows.wait_for(lambda s: not s["reports"], "the report closed")
                expect(f"the boxes after {what}", windows.boxes(state), windows.boxes(before))
    windows.leave_by_exit()


def cut_edge(picture, place, side):
    """What stands in the last (or first) columns of a box's text area: "dots" when only an
    ellipsis's dots do (dark pixels in at most two rows, in the box's lower half), "clear" when
    nothing does, "text" when part of a character does."""
    x, y, width, height = place
    columns = range(x + width - 20, x + width - 3) if side == "right" else range(x + 3, x + 20)
    rows = [row for row in range(y + 3, y + height - 3)
            if any(sum(picture.pixel(column, row)) < INK for column in columns)]
    if not rows:
        return "clear"
    return "dots" if len(rows) <= 2 and rows[0] > y + height // 2 else "text"


# Dark enough to be a character's ink on any of the boxes' backgrounds.
INK = 330


def rest_over(windows, state, box, away=20):
    """Rests the pointer over a box, having moved it away first, below the box, so that the rest
    over the box is a fresh arrival."""
    x, y, width, height = state["places"][box]
    windows.rest_mouse(state["main"]["frame"][0] + 12, y + height + away)
    windows.rest_mouse(x + width // 2, y + height // 2)


def cut_figure(scratch, env, program, probe):
    """A figure too long for its box shows an ellipsis where it is cut, and whole in the box's
    tooltip; a window twice as wide widens every box twice, the figure fits, and the box shows
    neither."""
    windows = WindowsSession(program, probe, scratch, env)
    write_rate_file(windows.folder, "20")
    state = windows.start()
    narrow = state["places"]
    windows.press("Tab")  # to the quantity, its text selected
    windows.type("3")
    windows.press("Tab", "Tab", "Tab")  # past the subtotal and the VAT to the total
    # Figures longer than the everyday ones the window opens wide enough for.
    windows.type("12345678901234")
    windows.wait_for_boxes(["3429355250342.78", "3", "10288065751028.3", "2057613150205.67",
                            "12345678901234", "20"], "the figures of a total of 12345678901234")
    # Cut figures are marked where they are cut: the results at their ends, the total typed in
    # its box, which shows its end, at its start.
    picture = grab_window(env, "root", os.path.join(scratch, "cut.png"))
    expect("the cut edges", [cut_edge(picture, narrow["SubTotalBox"], "right"),
                             cut_edge(picture, narrow["VatBox"], "right"),
                             cut_edge(picture, narrow["TotalPriceBox"], "left")],
           ["dots", "dots", "dots"])
    # Left for the VAT, the total shows its first digits, as every box the user is not editing
    # does; back in it, End shows its end again.
    windows.press("shift+Tab")
    windows.wait_for(lambda s: s["focus"] == "VatBox" and s["first_shown"]["TotalPriceBox"] == 0,
                     "the total from its first digit once left")
    windows.press("Tab", "End")
    windows.wait_for(lambda s: s["focus"] == "TotalPriceBox" and s["selection"] == [14, 14],
                     "the cursor back at the end of the total")

    rest_over(windows, state, "SubTotalBox")
    windows.wait_for(lambda s: s["tips"] == ["10288065751028.3"], "the cut subtotal's tooltip")

    wide = 2 * state["main"]["client"][2]
    windows.resize_width(main_title(), wide)
    state = windows.wait_for(lambda s: s["main"]["client"][2] == wide, "the window twice as wide")
    for box in boxes():
        wanted = 2 * narrow[box][2]
        if abs(state["places"][box][2] - wanted) > 1:
            raise SessionFailed(f"{box} is {state['places'][box][2]} wide in the wider window, "
                                f"not about {wanted}")
    # The total was typed in the narrow box, which scrolled it to its end; it fits now, and
    # shows from its first digit, as every other box does.
    expect("the first character each box shows", state["first_shown"],
           {box: 0 for box in boxes()})
    expect("the cursor in the total", [state["focus"], state["selection"]],
           ["TotalPriceBox", [14, 14]])
    picture = grab_window(env, "root", os.path.join(scratch, "wide.png"))
    places = state["places"]
    # The subtotal ends well before its box's end, and the total starts with its first digit.
    expect("the edges of the figures that fit", [cut_edge(picture, places["SubTotalBox"], "right"),
                                                  cut_edge(picture, places["TotalPriceBox"], "left")],
           ["clear", "text"])
    rest_over(windows, state, "SubTotalBox")
    # As long as the tooltip took to come while the figure was cut, and more.
    windows.stays(lambda s: s["tips"] == [], "no tooltip over the widened subtotal", 2.0)
    # Dragged narrower than designed, by a window manager that asks the window no least size,
    # the window keeps its designed width: no column is cut.
    designed = main_form()["bounds"][2]
    windows.resize_width(main_title(), designed // 2)
    windows.wait_for(lambda s: s["main"]["client"][2] == designed, "the designed width, the least")
    windows.leave_by_exit()


SESSIONS = {
    "typing": typing,
    "about": about,
    "report": report,
    "comma": comma,
    "failed-save": failed_save,
    "end-session": end_session,
    "failed-save-at-end-session": failed_save_at_end_session,
    "second-instance": second_instance,
    "program-folder": program_folder,
    "unreadable-rate-file": unreadable_rate_file,
    "saved-on-change": saved_on_change,
    "high-dpi": high_dpi,
    "pasted": pasted,
    "cut-figure": cut_figure,
    "arrivals": arrivals,
}
# Sessions that keep pictures, where a folder for them is given.
WITH_PICTURES = ("about", "high-dpi")
# Twice the designed size, or twice its width, needs a screen wider than 1024 pixels.
SCREENS = {"high-dpi": "1600x1000x24", "cut-figure": "1700x800x24"}
# Sessions in a locale whose decimal separator is a comma.
COMMA_LOCALE = ("comma",)


def main(sessions=SESSIONS, with_pictures=WITH_PICTURES, screens=SCREENS,
         comma_locale=COMMA_LOCALE):
    """Runs the session named by the fourth argument; a fifth names a folder for its pictures."""
    name = sys.argv[4]
    pictures = sys.argv[5] if len(sys.argv) > 5 else None
    if pictures:
        os.makedirs(pictures, exist_ok=True)
    session = sessions[name]

    def run_session(scratch, env, program, probe):
        if name in with_pictures:
            session(scratch, env, program, probe, pictures)
        else:
            session(scratch, env, program, probe)
        print(f"{name}: passed")

    run_windows_session(run_session, language="de_DE.UTF-8" if name in comma_locale else "C.UTF-8",
                        screen=screens.get(name, "1024x768x24"))


if __name__ == "__main__":
    main()
