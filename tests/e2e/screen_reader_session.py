#!/usr/bin/env python3
"""The program as a screen reader finds it: its accessibility tree over AT-SPI.

Runs inside a D-Bus session of its own (the test command starts it under dbus-run-session), with
the AT-SPI bus on it and Xvfb as the display. Starts Corvalin with Vat.dat "17.5", types a price,
and reads the tree as a screen reader does: every box's name, role, states and the label it is
labelled by; the results as read-only text holding the amounts; the quantity by its name; then
the About box, a dialog named by its caption with a named logo and note; then edits through the
accessibility interface, as dictation and voice control make them (setTextContents and insertText
on the price box), which recalculate the figures; then a report, an alert named by its caption.

Usage: dbus-run-session -- python3 screen_reader_session.py <corvalin executable>
"""

import os
import sys
import time

from desktop import (WINDOW_TITLE, SessionFailed, expect, find_window, main_with_scratch, press,
                     require_accessibility_bus, run, start_accessibility_bus, start_program, stop,
                     type_text, STEP_SECONDS)

TREE_SECONDS = 20

# Each box: its accessible name, the label it is labelled by, whether the user can edit it.
BOXES = [
    ("Price (Ex Vat)", "Price", True),
    ("Sub Total (Ex Vat)", "Sub Total", False),
    ("VAT", "VAT", False),
    ("Total Price", "Total Price", True),
    ("VAT rate", "VAT rate = ", True),
]


def wait_for(what, find):
    """Polls find() until it returns something: the tree fills in as the program answers."""
    deadline = time.monotonic() + TREE_SECONDS
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    raise SessionFailed(f"{what} did not appear in the accessibility tree within {TREE_SECONDS} s")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def the_application(pyatspi):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "corvalin":
            return app
    return None


def node_named(root, role, name):
    for node in descendants(root):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def states(pyatspi, node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def labelled_by(pyatspi, node):
    return [relation.getTarget(i).name
            for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def text_of(node):
    return node.queryText().getText(0, -1)


def check_main_window(pyatspi, app):
    wait_for("the main window", lambda: node_named(app, "frame", WINDOW_TITLE))
    amounts = {"Price (Ex Vat)": "100", "Sub Total (Ex Vat)": "100", "VAT": "17.5",
               "Total Price": "117.5", "VAT rate": "17.5"}
    for name, label, editable in BOXES:
        box = wait_for(f"the text '{name}'", lambda name=name: node_named(app, "text", name))
        expect(f"what '{name}' is labelled by", labelled_by(pyatspi, box), [label])
        seen = states(pyatspi, box)
        # Text that is not editable is read-only text to AT-SPI.
        # Qt 6.4: passes no separate "read-only" state on; a later Qt that adds it shows here as
        # "read-only" among the states of the subtotal box, which must then agree.
        expect(f"'{name}' editable", "editable" in seen, editable)
        if editable:
            expect(f"'{name}' read-only", "read-only" in seen, False)
        expect(f"'{name}' enabled", "enabled" in seen, True)
        expect(f"the text of '{name}'", text_of(box), amounts[name])

    quantity = wait_for("the quantity", lambda: node_named(app, "combo box", "Quantity"))
    expect("what the quantity is labelled by", labelled_by(pyatspi, quantity), ["Qty"])


def check_about_box(pyatspi, app):
    about = wait_for("the About box", lambda: node_named(app, "dialog", "AboutForm"))
    names = {node.name for node in descendants(about)}
    for name in ("Corvalin logo", "Contact note", WINDOW_TITLE):
        if name not in names:
            raise SessionFailed(f"nothing named '{name}' in the About box: {sorted(names)}")


def check_report(pyatspi, app):
    def alert():
        for node in descendants(app):
            if node.getRoleName() == "alert":
                return node
        return None
    report = wait_for("the report", alert)
    expect("the report's name", report.name, "corvalin")
    texts = {node.name for node in descendants(report)}
    if "Floating point overflow." not in texts:
        raise SessionFailed(f"the report does not say what failed: {sorted(texts)}")


def check_accessible_edits(pyatspi, app):
    """Sets and inserts text in the price box as assistive technology does; the figures follow."""
    price = node_named(app, "text", "Price (Ex Vat)")
    total = node_named(app, "text", "Total Price")
    editable = price.queryEditableText()
    if not editable.setTextContents("\u20ac 12,50"):
        raise SessionFailed("setTextContents on the price box was refused")
    wait_for("the total of a price set to '€ 12,50'",
             lambda: True if text_of(total) == "14.6875" else None)
    expect("the price set through AT-SPI", text_of(price), "12.50")
    # Inserted where nothing is selected, an amount replaces the figure, as a paste does.
    editable.insertText(0, "1", 1)
    wait_for("the total of a price of '1' inserted",
             lambda: True if text_of(total) == "1.175" else None)
    expect("the price after an insert through AT-SPI", text_of(price), "1")


def session(scratch, env, program_path):
    import pyatspi  # from python3-pyatspi; imported here so a missing one fails the run clearly

    # The accessibility bus: the program and this script find it through the session bus.
    launcher, env = start_accessibility_bus(env, scratch)
    with open(os.path.join(scratch, "Vat.dat"), "wb") as rate_file:
        rate_file.write(b"17.5\r\n")
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)
        run(["xdotool", "windowfocus", "--sync", window], env)
        type_text(env, "100")
        os.environ["DISPLAY"] = env["DISPLAY"]
        app = wait_for("the program", lambda: the_application(pyatspi))
        check_main_window(pyatspi, app)

        press(env, "F10", "Right", "Return")  # About
        check_about_box(pyatspi, app)
        press(env, "Escape")
        check_accessible_edits(pyatspi, app)
        run(["xdotool", "windowfocus", "--sync", window], env)
        # A quantity of 1e400 overflows.
        press(env, "Tab")
        type_text(env, "1e400")
        check_report(pyatspi, app)
        press(env, "Return")
    finally:
        stop(program)
        stop(launcher)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    require_accessibility_bus()
    program_path = os.path.abspath(sys.argv[1])
    main_with_scratch(lambda scratch, display, env: session(scratch, env, program_path),
                      tools=("Xvfb", "xdotool"))
    print("passed")


if __name__ == "__main__":
    main()
