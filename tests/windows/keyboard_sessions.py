"""The keyboard sessions of tests/sessions/keyboard_sessions.json, on the Windows program: each
step typed with xdotool as a person types, and the boxes read by the probe after every step. With
--german they run in German: the access keys are the German labels'; the decimal mark stays the
point, as only the program's language is German (LANGUAGE), not the Windows locale. Without names
that runs the sessions that press an access key, the ones a language changes: the others type the
same keys in any language, and each session costs a start of the program under wine.

    keyboard_sessions.py PROGRAM PROBE PREFIX TABLE [--german] [SESSION...]
"""

import json
import sys

from desktop_harness import (SessionFailed, WindowsSession, keys_in, run_windows_session,
                             write_rate_file)


def run_session(scratch, env, program, probe, table, session, language):
    names = table["boxes"]
    windows = WindowsSession(program, probe, scratch, env, folder=session["name"],
                             language=language)
    if session["rate_file"] is not None:
        write_rate_file(windows.folder, session["rate_file"])

    def showing(expected):
        return lambda s: ([s["boxes"][name] for name in names] == expected["boxes"]
                          and s["focus"] == expected["focus"])

    try:
        windows.start()
        windows.wait_for(showing(session["start"]), f"{session['name']}: the start")
        for number, step in enumerate(session["steps"], 1):
            if "copy" in step:
                windows.copy(step["copy"])
            if "keys" in step:
                windows.press(*keys_in(language, step["keys"]))
            if "type" in step:
                windows.type(step["type"])
            try:
                windows.wait_for(showing(step), f"the texts of step {number}")
            except SessionFailed as failure:
                raise SessionFailed(f"{session['name']}, step {number} ({step}): {failure}") from None
        windows.press("alt+F4")
        windows.wait_for_exit("alt+F4")
    finally:
        windows.stop()
    print(f"{session['name']}: {len(session['steps'])} steps as the table has them")


def main():
    table = json.load(open(sys.argv[4]))
    wanted = sys.argv[5:]
    language = "en"
    if wanted[:1] == ["--german"]:
        wanted, language = wanted[1:], "de"

    if language != "en" and not wanted:
        wanted = [session["name"] for session in table["sessions"]
                  if any("@" in key for step in session["steps"] for key in step.get("keys", []))]

    def sessions(scratch, env, program, probe):
        if language != "en":
            env = dict(env, LANGUAGE=language)
        for session in table["sessions"]:
            if wanted and session["name"] not in wanted:
                continue
            run_session(scratch, env, program, probe, table, session, language)

    run_windows_session(sessions)


if __name__ == "__main__":
    main()
