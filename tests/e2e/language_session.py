#!/usr/bin/env python3
"""The program started in a language of its catalogue, as a user whose desktop speaks it has it.

On a private X server with openbox and the AT-SPI bus, Corvalin starts with LANGUAGE set to the
language (the locale stays C, so the figures keep their decimal point) and Vat.dat "20". Read as a
screen reader reads it: the window's title and the price box's name and label are the language's;
a price typed, the quantity's access key in the language (Alt with the letter its label marks)
takes the keyboard to the quantity, where a 3 triples the subtotal; a quantity of 1e400 is
reported in the language; the File menu's and Exit's access keys in the language end the program.
Every text comes from the build's program-texts.json, never spelled here.

Usage: dbus-run-session -- python3 language_session.py <corvalin executable> <language>
"""

import os
import sys

from desktop_harness import (SessionFailed, accessible_application, alert_texts, expect,
                             find_window, focus, in_tree, main_form, main_with_scratch, node_named,
                             press, require_accessibility_bus, start_accessibility_bus,
                             start_program, start_window_manager, stop, text_of, texts_in,
                             type_text, wait_for_exit, write_rate_file)


def access_key(text):
    """The letter after the single '&' of a text ("&&" shows an ampersand), or None."""
    at = 0
    while True:
        at = text.find("&", at)
        if at < 0 or at + 1 >= len(text):
            return None
        if text[at + 1] != "&":
            return text[at + 1]
        at += 2


def alt_with(letter):
    """Alt with a letter's key as xdotool names it: its keysym, which in Latin-1 is its code."""
    letter = letter.lower()
    return f"alt+{letter}" if letter.isascii() else f"alt+0x{ord(letter):x}"


def with_full_stop(message):
    """A report's sentence, as the program ends it (shell/ReportText.h)."""
    return message + "." if message and message[-1].encode()[-1] > ord(".") else message


def label_naming(box):
    for control in main_form()["controls"].values():
        if control["kind"] == "Label" and control["buddy"] == box:
            return control["name"]
    raise KeyError(f"no label names {box}")


def labelled_by(pyatspi, node):
    return [relation.getTarget(i).name
            for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def session(scratch, env, program_path, language):
    import pyatspi  # from python3-pyatspi; imported here so a missing one fails the run clearly

    texts = texts_in(language)
    shown = texts["MainForm"]
    launcher, env = start_accessibility_bus(env, scratch)
    manager = start_window_manager(env, scratch)
    write_rate_file(scratch, "20")
    program = start_program(program_path, scratch, dict(env, LANGUAGE=language))
    try:
        window = find_window(env, program, texts["title"])
        focus(env, window)
        os.environ["DISPLAY"] = env["DISPLAY"]
        app = accessible_application(pyatspi, program_path)

        price_name = shown["ExVatPriceBox"]["accessibleName"]
        price = in_tree(f"the price box named '{price_name}'",
                        lambda: node_named(app, "text", price_name))
        expect("what the price box is labelled by", labelled_by(pyatspi, price),
               [shown[label_naming("ExVatPriceBox")]["text"].replace("&", "")])
        subtotal = node_named(app, "text", shown["SubTotalBox"]["accessibleName"])

        type_text(env, "10")
        in_tree("the subtotal of a price of 10", lambda: text_of(subtotal) == "10")
        quantity_label = shown[label_naming("QtyCombo")]["text"]
        press(env, alt_with(access_key(quantity_label)))
        type_text(env, "3")
        in_tree(f"the subtotal of quantity 3 typed after the access key of '{quantity_label}'",
                lambda: text_of(subtotal) == "30")

        press(env, alt_with(access_key(quantity_label)))
        type_text(env, "1e400")
        overflow = with_full_stop(texts["sentences"].get("Floating point overflow",
                                                         "Floating point overflow"))
        said = alert_texts(pyatspi, program_path)
        if overflow not in said:
            raise SessionFailed(f"the report says {said}, not {overflow!r}")
        press(env, "Return")

        # The File menu and its Exit command, by their access keys in the language.
        file_key = access_key(shown["File1"]["text"])
        exit_key = access_key(shown["Exit1"]["text"])
        press(env, alt_with(file_key))
        press(env, exit_key.lower() if exit_key.isascii() else f"0x{ord(exit_key.lower()):x}")
        expect("the exit code after File, Exit", wait_for_exit(program, "File, Exit"), 0)
    finally:
        stop(program)
        stop(manager)
        stop(launcher)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    require_accessibility_bus()
    program_path, language = os.path.abspath(sys.argv[1]), sys.argv[2]
    main_with_scratch(lambda scratch, display, env: session(scratch, env, program_path, language),
                      tools=("Xvfb", "xdotool", "openbox"))
    print("passed")


if __name__ == "__main__":
    main()
