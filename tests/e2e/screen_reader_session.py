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

from desktop_harness import (SessionFailed, about_form, accessible_application, descendants,
                             expect, find_window, focus, in_tree, label_of, main_form, main_title,
                             main_with_scratch, node_named, press, report_caption,
                             require_accessibility_bus, start_accessibility_bus, start_program,
                             stop, text_of, type_text, write_rate_file)

# The figures of a price of 100 at 17.5 %, by box.
AMOUNTS = {"ExVatPriceBox": "100", "SubTotalBox": "100", "VatBox": "17.5", "TotalPriceBox": "117.5",
           "VatRateBox": "17.5"}


def states(pyatspi, node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def labelled_by(pyatspi, node):
    return [relation.getTarget(i).name
            for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def accessible_name(box):
    return main_form()["controls"][box]["accessibleName"]


def check_main_window(pyatspi, app):
    in_tree("the main window", lambda: node_named(app, "frame", main_title()))
    for box, amount in AMOUNTS.items():
        name = accessible_name(box)
        # The boxes the user cannot edit are designed read-only.
        editable = not main_form()["controls"][box]["readOnly"]
        node = in_tree(f"the text '{name}'", lambda name=name: node_named(app, "text", name))
        expect(f"what '{name}' is labelled by", labelled_by(pyatspi, node), [label_of(box)])
        seen = states(pyatspi, node)
        # Text that is not editable is read-only text to AT-SPI.
        # Qt 6.4: passes no separate "read-only" state on; a later Qt that adds it shows here as
        # "read-only" among the states of the subtotal box, which must then agree.
        expect(f"'{name}' editable", "editable" in seen, editable)
        if editable:
            expect(f"'{name}' read-only", "read-only" in seen, False)
        expect(f"'{name}' enabled", "enabled" in seen, True)
        expect(f"the text of '{name}'", text_of(node), amount)

    name = accessible_name("QtyCombo")
    quantity = in_tree("the quantity", lambda: node_named(app, "combo box", name))
    expect("what the quantity is labelled by", labelled_by(pyatspi, quantity),
           [label_of("QtyCombo")])


def check_about_box(pyatspi, app):
    about = in_tree("the About box", lambda: node_named(app, "dialog", about_form()["caption"]))
    names = {node.name for node in descendants(about)}
    named = [control["accessibleName"] for control in about_form()["controls"].values()
             if control["accessibleName"]]
    for name in named + [main_title()]:
        if name not in names:
            raise SessionFailed(f"nothing named '{name}' in the About box: {sorted(names)}")


def check_report(pyatspi, app, program_path):
    report = in_tree("the report", lambda: next(
        (node for node in descendants(app) if node.getRoleName() == "alert"), None))
    expect("the report's name", report.name, report_caption(program_path))
    texts = {node.name for node in descendants(report)}
    if "Floating point overflow." not in texts:
        raise SessionFailed(f"the report does not say what failed: {sorted(texts)}")


def check_accessible_edits(pyatspi, app):
    """Sets and inserts text in the price box as assistive technology does; the figures follow."""
    price = node_named(app, "text", accessible_name("ExVatPriceBox"))
    total = node_named(app, "text", accessible_name("TotalPriceBox"))
    editable = price.queryEditableText()
    if not editable.setTextContents("\u20ac 12,50"):
        raise SessionFailed("setTextContents on the price box was refused")
    in_tree("the total of a price set to '€ 12,50'", lambda: text_of(total) == "14.6875")
    expect("the price set through AT-SPI", text_of(price), "12.50")
    # Inserted where nothing is selected, an amount replaces the figure, as a paste does.
    editable.insertText(0, "1", 1)
    in_tree("the total of a price of '1' inserted", lambda: text_of(total) == "1.175")
    expect("the price after an insert through AT-SPI", text_of(price), "1")


def session(scratch, env, program_path):
    import pyatspi  # from python3-pyatspi; imported here so a missing one fails the run clearly

    # The accessibility bus: the program and this script find it through the session bus.
    launcher, env = start_accessibility_bus(env, scratch)
    write_rate_file(scratch, "17.5")
    program = start_program(program_path, scratch, env)
    try:
        window = find_window(env, program)
        focus(env, window)
        type_text(env, "100")
        os.environ["DISPLAY"] = env["DISPLAY"]
        app = accessible_application(pyatspi, program_path)
        check_main_window(pyatspi, app)

        press(env, "F1")  # About
        check_about_box(pyatspi, app)
        press(env, "Escape")
        check_accessible_edits(pyatspi, app)
        focus(env, window)
        # A quantity of 1e400 overflows.
        press(env, "Tab")
        type_text(env, "1e400")
        check_report(pyatspi, app, program_path)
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
