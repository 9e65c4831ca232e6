#!/usr/bin/env python3
"""Holds every translation in po/ to the template and to the windows it is shown in.

    translations_check.py SOURCE_DIR

For each language of po/LINGUAS: msgfmt accepts it; it holds exactly the template's texts, each
translated and none fuzzy; a translation keeps its English's placeholders, access key, line breaks
and trailing spaces, and a desktop keyword list stays a list; the access keys of what one window or
menu shows at once are all different letters that every keyboard types. And the template itself is
what po/update-template.py makes of the tree now.
"""

import ast
import filecmp
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SOURCE = os.path.abspath(sys.argv[1])
PO = os.path.join(SOURCE, "po")
TEMPLATE = os.path.join(PO, "corvalin.pot")
PLACEHOLDER = re.compile(r"%[1-9]")
# An access key: "&" before a character other than "&" ("&&" shows one "&").
ACCESS_KEY = re.compile(r"&(?:&|(.))", re.S)


def load_template_maker():
    found = importlib.util.spec_from_file_location("update_template",
                                                  os.path.join(PO, "update-template.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


MAKER = load_template_maker()


class Entry:
    def __init__(self):
        self.context = None
        self.english = None
        self.text = None
        self.flags = set()
        self.places = []
        self.obsolete = False

    @property
    def key(self):
        return (self.context, self.english)


def read_po(path):
    """The entries of a .po file, the header left out."""
    entries, entry, field = [], Entry(), None

    def finish():
        nonlocal entry, field
        if entry.english is not None and entry.english != "":
            entries.append(entry)
        entry, field = Entry(), None

    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.strip()
            if not line:
                finish()
                continue
            if line.startswith("#~"):
                entry.obsolete = True
                line = line[2:].strip()
                if not line:
                    continue
            elif line.startswith("#,"):
                entry.flags |= {flag.strip() for flag in line[2:].split(",")}
                continue
            elif line.startswith("#:"):
                entry.places += line[2:].split()
                continue
            elif line.startswith("#"):
                continue
            match = re.match(r"(msgctxt|msgid|msgstr)\s+(\".*\")$", line)
            if match:
                field = match.group(1)
                value = ast.literal_eval(match.group(2))
            else:
                value = ast.literal_eval(line)
            if field == "msgctxt":
                entry.context = (entry.context or "") + value
            elif field == "msgid":
                entry.english = (entry.english or "") + value
            elif field == "msgstr":
                entry.text = (entry.text or "") + value
    finish()
    return entries


def access_keys(text):
    return [match.group(1) for match in ACCESS_KEY.finditer(text) if match.group(1) is not None]


def shown_together():
    """What one window or menu shows at once, as the designs name it: each design's labels and
    menu titles (the main window's Alt keys), each menu's items, and Qt's context menu of a box
    (every text of its context in the template). Each group as (name, [(context, English)])."""
    groups = []
    for design in MAKER.DESIGNS:
        root = ET.parse(os.path.join(SOURCE, design)).getroot()
        context = root.findtext("class")
        actions = {action.get("name"): action.findtext("property[@name='text']/string")
                   for action in root.iter("action")}
        window = [widget.findtext("property[@name='text']/string")
                  for widget in root.iter("widget") if widget.get("class") == "QLabel"]
        window += [menu.findtext("property[@name='title']/string")
                   for menu in root.iter("widget") if menu.get("class") == "QMenu"]
        groups.append((f"{context}'s labels and menu titles",
                       [(context, text) for text in window if text and "&" in text]))
        for menu in root.iter("widget"):
            if menu.get("class") == "QMenu":
                items = [actions[item.get("name")] for item in menu.findall("addaction")
                         if item.get("name") in actions]
                title = menu.findtext("property[@name='title']/string")
                groups.append((f"{context}'s menu {title}",
                               [(context, text) for text in items if text]))
    template_keys = [entry.key for entry in read_po(TEMPLATE)]
    groups.append(("the boxes' context menu",
                   [key for key in template_keys if key[0] == "QLineEdit"]))
    return groups


def tail(text):
    """The spaces and line breaks a text ends in: "= " before a box, a note's last line break."""
    return text[len(text.rstrip(" \n")):]


def is_keyword_list(entry):
    return any(place.split(":")[0].endswith(".desktop.in") for place in entry.places) \
        and entry.english.endswith(";")


def problems_of(language, template_entries, groups):
    path = os.path.join(PO, f"{language}.po")
    problems = []
    checked = subprocess.run(
        ["msgfmt", "--check", "--check-accelerators=&", "-o", os.devnull, path],
        capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append(f"msgfmt refuses it:\n{checked.stderr}")

    entries = [entry for entry in read_po(path) if not entry.obsolete]
    by_key = {entry.key: entry for entry in entries}
    template_keys = {entry.key for entry in template_entries}
    problems += [f"missing {key}" for key in sorted(template_keys - by_key.keys(), key=str)]
    problems += [f"not in the template (no longer used?) {key}"
                 for key in sorted(by_key.keys() - template_keys, key=str)]
    places = {entry.key: entry.places for entry in template_entries}

    for entry in entries:
        if entry.key not in template_keys:
            continue
        entry.places = places[entry.key]
        name = f"{entry.key}"
        if "fuzzy" in entry.flags:
            problems.append(f"fuzzy: {name}")
        if not entry.text:
            problems.append(f"untranslated: {name}")
            continue
        if sorted(PLACEHOLDER.findall(entry.text)) != sorted(PLACEHOLDER.findall(entry.english)):
            problems.append(f"placeholders differ: {name} -> {entry.text!r}")
        if len(access_keys(entry.text)) != len(access_keys(entry.english)):
            problems.append(f"not as many access keys as in English: {name} -> {entry.text!r}")
        for key in access_keys(entry.text):
            if not (key.isascii() and key.isalpha()):
                problems.append(f"access key {key!r} is not a plain letter: {name}")
        if entry.text.count("\n") != entry.english.count("\n"):
            problems.append(f"line breaks differ: {name} -> {entry.text!r}")
        if tail(entry.text) != tail(entry.english):
            problems.append(f"trailing spaces or line breaks differ: {name} -> {entry.text!r}")
        if is_keyword_list(entry) and (not entry.text.endswith(";") or ";;" in entry.text):
            problems.append(f"not a keyword list ending in ';': {name} -> {entry.text!r}")

    for group, keys in groups:
        letters = {}
        for key in keys:
            entry = by_key.get(key)
            if entry is None or not entry.text:
                continue
            for letter in access_keys(entry.text):
                letters.setdefault(letter.lower(), []).append(entry.text)
        for letter, texts in sorted(letters.items()):
            if len(texts) > 1:
                problems.append(f"{group}: access key {letter!r} on each of {texts}")
    return problems


def catalogue_problems(template_entries):
    """The program's catalogue (po/make-catalogue.py) holds the texts the program shows, and none
    that only a desktop shows (those that stand nowhere but in dist/)."""
    found = importlib.util.spec_from_file_location("make_catalogue",
                                                  os.path.join(PO, "make-catalogue.py"))
    maker = importlib.util.module_from_spec(found)
    found.loader.exec_module(maker)
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "Catalogues.cpp")
        subprocess.run([sys.executable, os.path.join(PO, "make-catalogue.py"), output, TEMPLATE,
                        os.path.join(PO, "de.po")], check=True)
        with open(output, encoding="utf-8") as generated:
            catalogue = generated.read()
    for entry in template_entries:
        key = entry.english if entry.context is None else f"{entry.context}\x04{entry.english}"
        shown_by_program = any(not place.startswith("dist/") for place in entry.places)
        if (maker.cpp_string(key) + ",") in catalogue and not shown_by_program:
            problems.append(f"the program's catalogue holds a text only a desktop shows: {key!r}")
        if (maker.cpp_string(key) + ",") not in catalogue and shown_by_program:
            problems.append(f"the program's catalogue lacks {key!r}")
    return problems


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "corvalin.pot")
        MAKER.write_template(fresh)
        if not filecmp.cmp(fresh, TEMPLATE, shallow=False):
            diff = subprocess.run(["diff", "-u", TEMPLATE, fresh], capture_output=True, text=True)
            print("po/corvalin.pot is not what po/update-template.py makes of the tree now:\n"
                  + diff.stdout)
            failures += 1

    template_entries = read_po(TEMPLATE)
    for problem in catalogue_problems(template_entries):
        print(problem)
        failures += 1
    groups = shown_together()
    # The main window's keys, were they no longer found in its design, would pass unchecked.
    main_window = groups[0]
    if len(main_window[1]) < 2:
        print(f"no access keys found in {main_window[0]}")
        failures += 1
    with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as linguas:
        languages = [line.split("#")[0].strip() for line in linguas]
    for language in filter(None, languages):
        for problem in problems_of(language, template_entries, groups):
            print(f"po/{language}.po: {problem}")
            failures += 1
    print(f"{len([l for l in languages if l])} languages checked, {failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
