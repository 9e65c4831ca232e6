#!/usr/bin/env python3
"""Writes the window designs (res/*.ui) as a C++ header of plain structs, and the same description
as JSON for the desktop tests.

The Qt windows load the same .ui files through uic; a front end without Qt reads this header, so
both lay their windows out from one description: geometry, texts, fonts, colours, list items,
menu and Tab order. The tests read the JSON, so that no number or name of a design is typed again
in a test.

    describe-designs.py OUTPUT.h OUTPUT.json DESIGN.ui...
"""

import json
import os
import sys
import xml.etree.ElementTree as ET


def cpp_string(text):
    escaped = (text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n"))
    return f'"{escaped}"'


def property_of(element, name):
    for prop in element.findall("property"):
        if prop.get("name") == name and len(prop):
            return prop[0]
    return None


def text_of(element, name):
    value = property_of(element, name)
    return "" if value is None or value.text is None else value.text


def geometry_of(element):
    rect = property_of(element, "geometry")
    if rect is None:
        return (0, 0, 0, 0)
    return tuple(int(rect.find(part).text) for part in ("x", "y", "width", "height"))


def colour_of(element, role):
    """The colour of a palette role in the active group, or None."""
    palette = property_of(element, "palette")
    if palette is None or palette.find("active") is None:
        return None
    for colour_role in palette.find("active").findall("colorrole"):
        if colour_role.get("role") == role:
            colour = colour_role.find("brush/color")
            return tuple(int(colour.find(part).text) for part in ("red", "green", "blue"))
    return None


def font_of(element):
    """A control's design font: the family and weight of its font, at the character height in
    pixels of its "pixelHeight"; a control without a height takes its window's font (None)."""
    height = text_of(element, "pixelHeight")
    if not height:
        return None
    font = property_of(element, "font")
    family = "" if font is None or font.find("family") is None else font.find("family").text
    bold = font is not None and font.find("bold") is not None and font.find("bold").text == "true"
    return {"family": family, "pixelHeight": int(height), "bold": bold}


def kind_of(widget_class):
    return {
        "QLabel": "Label",
        "QLineEdit": "Edit",
        "QComboBox": "DropDown",
        "QFrame": "Rule",
        "QPlainTextEdit": "Memo",
        "QPushButton": "Button",
    }[widget_class]


def describe(path):
    """One window of a design as plain data: what the header and the tests' file both write."""
    root = ET.parse(path).getroot()
    form = root.find("widget")
    # The main window's controls sit in its client area, below the menu bar.
    client = form.find("widget[@class='corvalin::ClientArea']")
    holder = client if client is not None else form
    left, top, width, height = geometry_of(form)
    if client is not None:
        width, height = geometry_of(client)[2:]

    controls = []
    items = []
    for widget in holder.findall("widget"):
        text = text_of(widget, "plainText") if widget.get("class") == "QPlainTextEdit" \
            else text_of(widget, "text")
        controls.append({
            "name": widget.get("name"),
            "kind": kind_of(widget.get("class")),
            "bounds": list(geometry_of(widget)),
            "text": text,
            "accessibleName": text_of(widget, "accessibleName"),
            "buddy": text_of(widget, "buddy"),
            "font": font_of(widget),
            "background": colour_of(widget, "Window"),
            "base": colour_of(widget, "Base"),
            "textColour": colour_of(widget, "Text") or colour_of(widget, "WindowText"),
            "readOnly": text_of(widget, "readOnly") == "true",
            "centred": "AlignHCenter" in text_of(widget, "alignment"),
        })
        if widget.get("class") == "QComboBox":
            items += [item.find("property/string").text for item in widget.findall("item")]
    # The menu bar's menus, each with its commands.
    menu = []
    bar = form.find("widget[@class='QMenuBar']")
    if bar is not None:
        actions = {action.get("name"): {"name": action.get("name"),
                                        "text": text_of(action, "text"),
                                        "shortcut": text_of(action, "shortcut")}
                   for action in form.findall("action")}
        menus = {pulled.get("name"): pulled for pulled in bar.findall("widget[@class='QMenu']")}
        for entry in bar.findall("addaction"):
            pulled = menus[entry.get("name")]
            menu.append({"name": pulled.get("name"), "title": text_of(pulled, "title"),
                         "items": [actions[command.get("name")]
                                   for command in pulled.findall("addaction")]})
    return {
        "name": form.get("name"),
        "bounds": [left, top, width, height],
        "caption": text_of(form, "windowTitle"),
        "font": font_of(form),
        "background": colour_of(holder, "Window"),
        "controls": controls,
        "tabOrder": [stop.text for stop in root.findall("tabstops/tabstop")],
        "items": items,
        "menu": menu,
    }


def font_literal(font):
    if font is None:
        return '{"", 0, false}'
    return (f"{{{cpp_string(font['family'])}, {font['pixelHeight']}, "
            f"{'true' if font['bold'] else 'false'}}}")


def colour_literal(rgb):
    return "std::nullopt" if rgb is None else f"Colour{{{rgb[0]}, {rgb[1]}, {rgb[2]}}}"


def bool_literal(value):
    return "true" if value else "false"


def cpp_lines(window):
    name = window["name"]
    lines = [f"inline constexpr Control k{name}Controls[] = {{"]
    for control in window["controls"]:
        x, y, w, h = control["bounds"]
        lines.append(
            f"    {{{cpp_string(control['name'])}, Kind::{control['kind']}, "
            f"{{{x}, {y}, {w}, {h}}}, {cpp_string(control['text'])}, "
            f"{cpp_string(control['accessibleName'])}, {cpp_string(control['buddy'])}, "
            f"{font_literal(control['font'])}, {colour_literal(control['background'])}, "
            f"{colour_literal(control['base'])}, {colour_literal(control['textColour'])}, "
            f"{bool_literal(control['readOnly'])}, {bool_literal(control['centred'])}}},")
    lines.append("};")
    lines.append(f"inline constexpr std::string_view k{name}TabOrder[] = {{"
                 + ", ".join(cpp_string(stop) for stop in window["tabOrder"]) + "};")
    items, menu = window["items"], window["menu"]
    if items:
        lines.append(f"inline constexpr std::string_view k{name}Items[] = {{"
                     + ", ".join(cpp_string(item) for item in items) + "};")
    for pulled in menu:
        lines.append(f"inline constexpr MenuItem k{name}{pulled['name']}Items[] = {{"
                     + ", ".join(f"{{{cpp_string(c['name'])}, {cpp_string(c['text'])}, "
                                 f"{cpp_string(c['shortcut'])}}}" for c in pulled["items"]) + "};")
    if menu:
        lines.append(f"inline constexpr Menu k{name}Menu[] = {{"
                     + ", ".join(f"{{{cpp_string(m['name'])}, {cpp_string(m['title'])}, "
                                 f"k{name}{m['name']}Items}}" for m in menu) + "};")
    left, top, width, height = window["bounds"]
    lines.append(
        f"inline constexpr Form k{name}{{{cpp_string(name)}, {{{left}, {top}, {width}, {height}}}, "
        f"{cpp_string(window['caption'])}, {font_literal(window['font'])}, "
        f"{colour_literal(window['background'])}, k{name}Controls, k{name}TabOrder, "
        f"{'k' + name + 'Items' if items else '{}'}, {'k' + name + 'Menu' if menu else '{}'}}};")
    return lines


HEADER = """\
// Written by res/describe-designs.py from {sources}; edit the designs, not this file.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace corvalin::design {{

struct Colour {{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
}};

// A family and a character height in pixels at 96 dpi; a height of 0 means the window's font.
struct Font {{
    std::string_view family;
    int pixelHeight = 0;
    bool bold = false;
}};

// Positions and sizes in pixels at 96 dpi.
struct Bounds {{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
}};

enum class Kind {{ Label, Edit, DropDown, Rule, Memo, Button }};

struct Control {{
    std::string_view name;
    Kind kind;
    Bounds bounds;
    std::string_view text;
    std::string_view accessibleName;
    std::string_view buddy;  // a label's: the box it names
    Font font;
    std::optional<Colour> background;  // a label's or a rule's own fill
    std::optional<Colour> base;        // a box's own fill
    std::optional<Colour> textColour;
    bool readOnly = false;
    bool centred = false;
}};

// A command of a menu; `shortcut` as Qt writes a key sequence ("F1"), or empty.
struct MenuItem {{
    std::string_view name;
    std::string_view text;
    std::string_view shortcut;
}};

// A menu of the menu bar, which drops down its commands.
struct Menu {{
    std::string_view name;
    std::string_view title;
    std::span<const MenuItem> items;
}};

// A window: where it opens on the screen and the size of its client area (below any menu bar).
struct Form {{
    std::string_view name;
    Bounds bounds;
    std::string_view caption;
    Font font;
    std::optional<Colour> background;
    std::span<const Control> controls;
    std::span<const std::string_view> tabOrder;
    std::span<const std::string_view> items;  // the drop-down's list
    std::span<const Menu> menu;
}};

"""


def write_if_changed(path, text):
    """Rewrites a file only when it changes, so an unchanged design rebuilds nothing."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as output:
            output.write(text)


def main():
    header, data, designs = sys.argv[1], sys.argv[2], sys.argv[3:]
    windows = [describe(path) for path in designs]
    body = []
    for window in windows:
        body += cpp_lines(window) + [""]
    text = HEADER.format(sources=", ".join(os.path.basename(d) for d in designs))
    write_if_changed(header, text + "\n".join(body) + "}  // namespace corvalin::design\n")
    # The same description for the desktop tests, which click, read and measure by the design.
    write_if_changed(data, json.dumps({window["name"]: window for window in windows}, indent=1)
                     + "\n")


if __name__ == "__main__":
    main()
