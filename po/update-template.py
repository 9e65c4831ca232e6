#!/usr/bin/env python3
"""Writes the catalogue's template, corvalin.pot: every text a user of the program can see, in
English, gathered from the window designs and the code.

    update-template.py [OUTPUT.pot]        (po/corvalin.pot when no output is named)

A design's texts take the design's name as their context ("MainForm"), as the Qt windows ask for
them; a text of the code is marked where it stands: Translatable("...") in the core, where a
failure keeps its wording apart from its parts, Translated("...") where a text is shown, and
OfQt("QLineEdit", "...") for the texts Qt's own widgets show in the program's windows.
Last come the texts a desktop shows of the program: its menu entry's (the .desktop file's generic
name, comment and keywords; its name is the program's and stays as it is) and a software centre's
(the AppStream metainfo's summary, description and keywords), from their templates in dist/, which
the build fills in from the translations (msgfmt --desktop, --xml). The program leaves these out
of its own catalogue: they are known by where they stand, dist/.
Every translation (po/*.po) holds exactly these texts; the tests hold each to it.
"""

import glob
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DESIGNS = ["res/MainForm.ui", "res/AboutForm.ui"]
CODE = ["calc", "shell", "ui", "win32"]
TRANSLATED_PROPERTIES = {"text", "title", "windowTitle", "accessibleName", "accessibleDescription",
                         "toolTip", "plainText"}
KEYWORDS = ["Translatable:1", "Translated:1,1t", "Translated:1c,2,2t", "OfQt:1c,2"]
DESKTOP = ["dist/org.corvalin.Corvalin.desktop.in", "dist/org.corvalin.Corvalin.metainfo.xml.in"]
DESKTOP_KEYS = ["GenericName", "Comment", "Keywords"]
HEADER = '''# The texts of Corvalin, a VAT calculator. The template, corvalin.pot, is made by
# po/update-template.py from the designs and the code; each translation, <language>.po, by hand.
msgid ""
msgstr ""
"Project-Id-Version: Corvalin\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"

'''


def po_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    lines = escaped.split("\n")
    if len(lines) == 1:
        return f'"{escaped}"'
    pieces = [line + "\\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    return '""\n' + "\n".join(f'"{piece}"' for piece in pieces)


def design_entries(path):
    """(context, text, where) for each translated text of a design, in the design's order."""
    root = ET.parse(os.path.join(ROOT, path)).getroot()
    context = root.findtext("class")
    for prop in root.iter("property"):
        value = prop.find("string")
        if prop.get("name") not in TRANSLATED_PROPERTIES or value is None:
            continue
        if value.get("notr") == "true" or not value.text:
            continue
        yield context, value.text, path


def write_template(output):
    entries = {}
    for design in DESIGNS:
        for context, text, where in design_entries(design):
            entries.setdefault((context, text), []).append(where)
    with open(output, "w", encoding="utf-8") as out:
        out.write(HEADER)
        for (context, text), places in entries.items():
            out.write(f"#: {' '.join(dict.fromkeys(places))}\n")
            out.write(f"msgctxt {po_string(context)}\n")
            out.write(f"msgid {po_string(text)}\nmsgstr \"\"\n\n")
    sources = sorted(
        os.path.relpath(path, ROOT)
        for folder in CODE
        for pattern in ("*.h", "*.cpp")
        for path in glob.glob(os.path.join(ROOT, folder, pattern)))
    subprocess.run(
        ["xgettext", "--join-existing", "--output", os.path.abspath(output), "--language=C++",
         "--from-code=UTF-8", "--add-location=file", "--no-wrap", "--omit-header",
         *(f"--keyword={keyword}" for keyword in KEYWORDS), *sources],
        cwd=ROOT, check=True)
    # A bare --keyword drops the desktop file's default keys, Name among them.
    subprocess.run(
        ["xgettext", "--join-existing", "--output", os.path.abspath(output), "--from-code=UTF-8",
         "--add-location=file", "--no-wrap", "--omit-header", "--keyword",
         *(f"--keyword={key}" for key in DESKTOP_KEYS), *DESKTOP],
        cwd=ROOT, check=True)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corvalin.pot")
    write_template(output)


if __name__ == "__main__":
    main()
