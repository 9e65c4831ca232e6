"""The Windows program in each language of its catalogue, under wine, read by the probe: the main
window's labels, menus and boxes' accessible names, and the About box's texts, are the language's
and shown whole; in German and the pseudo-language a report's sentence is the language's too. A
picture of each window is kept in each language. One desktop, one program started per language.

    languages.py PROGRAM PROBE PREFIX PICTURES [96|192]

Wine gives a program the display language of LC_MESSAGES where the C library has that locale
(scripts/install-deps.sh makes them), and knows no pseudo-language: the program takes that from
LANGUAGE, as gettext's programs do.
"""

import os
import sys

from desktop_harness import (SessionFailed, WindowsSession, boxes, expect, find_window,
                             grab_window, main_form, run_windows_session, set_dpi, texts_in)

# How each language is asked for.
LANGUAGES = {
    "en": {},
    "de": {"LC_MESSAGES": "de_DE.UTF-8"},
    "es": {"LC_MESSAGES": "es_ES.UTF-8"},
    "fr": {"LC_MESSAGES": "fr_FR.UTF-8"},
    "it": {"LC_MESSAGES": "it_IT.UTF-8"},
    "nl": {"LC_MESSAGES": "nl_NL.UTF-8"},
    "pl": {"LC_MESSAGES": "pl_PL.UTF-8"},
    "qps-ploc": {"LANGUAGE": "qps-ploc"},
}
# Where the reports' sentences are read too, and where the windows are seen at twice the scale.
REPORTING = ("de", "qps-ploc")
# A button's text keeps this far (designed pixels) from each of its edges, clear of its frame.
BUTTON_MARGIN = 3


def inside(what, frame, area):
    """`frame` lies within `area`, both (left, top, width, height)."""
    if (frame[0] < area[0] or frame[1] < area[1] or frame[0] + frame[2] > area[0] + area[2]
            or frame[1] + frame[3] > area[1] + area[3]):
        raise SessionFailed(f"{what} at {frame} runs out of {area}")


def overlap(first, second):
    return (first[0] < second[0] + second[2] and second[0] < first[0] + first[2]
            and first[1] < second[1] + second[3] and second[1] < first[1] + first[3])


def shows_whole(language, form_name, shown, scale):
    """Each text of the window is the language's and has the room it needs: a label or a button
    its text's width, the note its lines' height, each inside the window's client area."""
    texts = texts_in(language)
    designed = texts[form_name]
    client = shown["origin"] + shown["client"][2:]
    expect(f"{language}: the caption of {form_name}", shown["caption"],
           texts["title"] if form_name == "MainForm" else designed["caption"])
    for name, control in shown["controls"].items():
        if control is None:
            continue
        wanted = {"ProgramLabel": texts["title"], "VersionLabel": texts["version_line"]}.get(
            name, designed[name]["text"])
        # The note's lines end with CR LF in a Windows box.
        expect(f"{language}: the text of {form_name}.{name}", control["text"].replace("\r\n", "\n"),
               wanted)
        what = f"{language}: {form_name}.{name} ({control['text']!r})"
        if control["needed"] is None:
            raise SessionFailed(f"{what}: the probe could not read its font")
        needed_width, needed_height = control["needed"]
        room_width, room_height = control["inside"]
        if name == "Memo1":
            if needed_height > room_height:
                raise SessionFailed(f"{what} needs {needed_height} pixels of height, has "
                                    f"{room_height}")
        else:
            margin = 2 * round(BUTTON_MARGIN * scale) if name == "CloseButton" else 0
            if needed_width + margin > room_width:
                raise SessionFailed(f"{what} needs {needed_width + margin} pixels of width, has "
                                    f"{room_width}")
        if name in ("ProgramLabel", "VersionLabel"):
            # Centred over a width past both edges of the box: the text itself is what must fit.
            if needed_width > client[2]:
                raise SessionFailed(f"{what} needs {needed_width} pixels, the box has {client[2]}")
        else:
            inside(what, control["frame"], client)


def menus_are(language, shown):
    """The menu bar's titles and items in the language; Exit shows the frame's Alt+F4, About its
    F1. Wine lets no other process read a program's menus, so under it the probe finds none."""
    if shown["menu"] is None:
        return False
    texts = texts_in(language)["MainForm"]
    wanted = []
    for menu in main_form()["menu"]:
        items = []
        for command in menu["items"]:
            text = texts[command["name"]]["text"]
            if command["name"] == "Exit1":
                text += "\tAlt+F4"
            if command["shortcut"]:
                text += "\t" + command["shortcut"]
            items.append(text)
        wanted.append({"text": texts[menu["name"]]["text"], "items": items})
    expect(f"{language}: the menus", shown["menu"], wanted)
    return True


def labels_clear_of_boxes(language, shown, state):
    """No label of the main window runs into a box or into another label."""
    labels = {name: control["frame"] for name, control in shown["controls"].items() if control}
    frames = dict(labels, **state["places"])
    for name, frame in labels.items():
        for other, its in frames.items():
            if other != name and overlap(frame, its):
                raise SessionFailed(f"{language}: {name} at {frame} runs into {other} at {its}")


def report_reads(windows, language, what, english, arrived=None):
    """The one report open says the sentence `english` in the language (with `arrived` quoted
    where it has a %1); Enter closes it."""
    # A sentence the language has no translation of is shown in English.
    sentence = texts_in(language)["sentences"].get(english, english)
    shown = windows.wait_for(lambda s: len(s["reports"]) == 1, f"{language}: {what}")
    text = shown["reports"][0]["text"]
    start, _, end = sentence.partition("%1")
    if not text.startswith(start) or (arrived and arrived not in text) or \
            not text.rstrip(".").endswith(end.rstrip(".")):
        raise SessionFailed(f"{language}: {what} reads {text!r}, not {sentence!r}")
    windows.press("Return")
    windows.wait_for(lambda s: not s["reports"], f"{language}: {what} closed")
    return text


def picture(windows, pictures, title, name):
    path = os.path.join(pictures, name)
    grab_window(windows.env, find_window(windows.env, windows.process, title), path)
    return path


def one_language(scratch, env, program, probe, pictures, language, dpi):
    scale = dpi / 96
    windows = WindowsSession(program, probe, scratch, dict(env, **LANGUAGES[language]),
                             folder=f"{language}-{dpi}", language=language)
    texts = texts_in(language)
    try:
        state = windows.start()
        expect(f"{language}: the boxes' accessible names",
               [state["names"][box] for box in boxes()],
               [texts["MainForm"][box]["accessibleName"] for box in boxes()])
        shown = windows.probe("texts")
        shows_whole(language, "MainForm", shown["MainForm"], scale)
        labels_clear_of_boxes(language, shown["MainForm"], state)
        menus_read = menus_are(language, shown["MainForm"])
        picture(windows, pictures, texts["title"], f"windows-{language}-{dpi}dpi-main.png")
        windows.choose("About")
        windows.wait_for(lambda s: s["about"] and s["about"]["visible"], f"{language}: About")
        shows_whole(language, "AboutForm", windows.probe("texts")["AboutForm"], scale)
        picture(windows, pictures, texts["AboutForm"]["caption"],
                f"windows-{language}-{dpi}dpi-about.png")
        windows.press("Escape")
        windows.wait_for(lambda s: not s["about"]["visible"] and s["active"] == "TMainForm",
                         f"{language}: the About box closed")
        if language in REPORTING and dpi == 96:
            windows.copy("no amount")
            windows.press("ctrl+v")
            print(report_reads(windows, language, "the refused paste's report",
                               "The clipboard holds no single amount: %1.", "no amount"))
            windows.press("Tab")  # to the quantity, its figure selected
            windows.type("1e400")
            print(report_reads(windows, language, "the overflow's report",
                               "Floating point overflow"))
        windows.leave_by_exit()
    finally:
        windows.stop()
    print(f"{language} at {dpi} dpi: texts whole" + (", menus read" if menus_read else ""))


def main():
    pictures = sys.argv[4]
    dpi = int(sys.argv[5]) if len(sys.argv) > 5 else 96
    os.makedirs(pictures, exist_ok=True)

    def languages(scratch, env, program, probe):
        if dpi != 96:
            set_dpi(env, dpi)
        try:
            for language in (LANGUAGES if dpi == 96 else REPORTING):
                one_language(scratch, env, program, probe, pictures, language, dpi)
        finally:
            if dpi != 96:
                set_dpi(env, 96, check=False)

    run_windows_session(languages, screen="1024x768x24" if dpi == 96 else "1600x1000x24")


if __name__ == "__main__":
    main()
