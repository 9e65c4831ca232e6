#!/usr/bin/env python3
"""Compiles the translations into the program: a C++ source of sorted tables, one a language, that
the catalogue looks texts up in (shell/Catalogue.h). Nothing is read at run time.

    make-catalogue.py OUTPUT.cpp TEMPLATE.pot LANGUAGE.po...

The texts only a desktop shows of the program (its menu entry's and software centre's, which the
template takes from dist/) are left out: the program never asks for them.

Each translation goes through msgfmt --check first, so a translation whose placeholders or format
are broken stops the build. A text a translation leaves empty, or marks fuzzy, stays English.

The pseudo-language qps-ploc is made here from the template: every text lengthened by about 40 %
with accented letters and marked at both ends ("[Ƥŕíçé ·····]"), its access key, placeholders and
line breaks kept, so that a look at a window shows at once a text that bypasses the catalogue or
is cut.
"""

import ast
import gettext
import math
import os
import re
import subprocess
import sys
import tempfile

PSEUDO = "qps-ploc"
ACCENTED = dict(zip(
    "aeiouycnszAEIOUYCNSZgGhHkKlLrRtTwW",
    "áéíóúýçñšžÅÉÎÖÜÝÇÑŠŽĝĜĥĤķĶļĻŕŔţŢŵŴ"))
# A placeholder, an access key with its letter, or "&&": kept as they are.
KEPT = re.compile(r"%[1-9]|&&|&.")


def compiled(po_path, template=False):
    """The texts of a .po file, by key (context, byte 4, English; or the English alone)."""
    with tempfile.TemporaryDirectory() as folder:
        mo_path = os.path.join(folder, "texts.mo")
        source = po_path
        if template:
            # The template's English as its own translation, for the pseudo-language.
            source = os.path.join(folder, "english.po")
            subprocess.run(["msgen", "--no-wrap", "-o", source, po_path], check=True)
        checks = ["--check-format"] if template else ["--check", "--check-accelerators=&"]
        subprocess.run(["msgfmt", *checks, "-o", mo_path, source], check=True)
        with open(mo_path, "rb") as mo:
            catalogue = gettext.GNUTranslations(mo)._catalog
    return {key: text for key, text in catalogue.items() if key}


def desktop_only(template):
    """The keys (as compiled() gives them) of the template's texts that stand only in dist/."""
    keys, places, field, strings = set(), [], None, {}

    def finish():
        nonlocal places, field, strings
        english, context = strings.get("msgid"), strings.get("msgctxt")
        if english and places and all(place.startswith("dist/") for place in places):
            keys.add(english if context is None else f"{context}\x04{english}")
        places, field, strings = [], None, {}

    with open(template, encoding="utf-8") as pot:
        for line in pot:
            line = line.strip()
            if not line:
                finish()
            elif line.startswith("#:"):
                places += line[2:].split()
            elif line.startswith('"'):  # a string's next line
                strings[field] += ast.literal_eval(line)
            elif not line.startswith("#"):
                field, value = line.split(" ", 1)
                strings[field] = ast.literal_eval(value)
    finish()
    return keys


def pseudo_line(line):
    pieces, letters, at = [], 0, 0
    for kept in KEPT.finditer(line):
        plain = line[at:kept.start()]
        pieces.append("".join(ACCENTED.get(c, c) for c in plain))
        letters += len(plain) + (1 if kept.group().startswith("&") else 0)
        pieces.append(kept.group())
        at = kept.end()
    plain = line[at:]
    pieces.append("".join(ACCENTED.get(c, c) for c in plain))
    letters += len(plain)
    if letters == 0:
        return line
    return "[" + "".join(pieces) + " " + "·" * math.ceil(letters * 0.4) + "]"


def pseudo(text):
    # A line break stays where it was, each line lengthened and marked on its own; a text's
    # trailing spaces (the "= " before a box) stay after the mark.
    lines = text.split("\n")
    out = []
    for line in lines:
        body = line.rstrip(" ")
        out.append(pseudo_line(body) + line[len(body):])
    return "\n".join(out)


def cpp_string(text):
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C):
            out.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F and byte != 0x3F:  # '?' too: no trigraph can form
            out.append(chr(byte))
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def table(name, texts):
    rows = "\n".join(f"    {{{cpp_string(key)}, {cpp_string(text)}}},"
                     for key, text in sorted(texts.items(), key=lambda item: item[0].encode()))
    return (f"constexpr std::array<CatalogueEntry, {len(texts)}> {name} = {{{{\n{rows}\n}}}};\n")


def main():
    output, template, translations = sys.argv[1], sys.argv[2], sys.argv[3:]
    languages = {os.path.splitext(os.path.basename(po))[0]: compiled(po) for po in translations}
    languages[PSEUDO] = {key: pseudo(text) for key, text in compiled(template, True).items()}
    left_out = desktop_only(template)
    languages = {code: {key: text for key, text in texts.items() if key not in left_out}
                 for code, texts in languages.items()}
    names = {code: "k" + re.sub(r"[^A-Za-z0-9]", "", code.title()) for code in languages}
    parts = ["// Generated by po/make-catalogue.py from po/*.po; do not edit.\n",
             '#include "Catalogue.h"\n\n#include <array>\n\nnamespace corvalin {\n\nnamespace {\n\n']
    parts += [table(names[code], texts) + "\n" for code, texts in sorted(languages.items())]
    parts.append("constexpr CatalogueLanguage kLanguages[] = {\n")
    parts += [f"    {{{cpp_string(code)}, {names[code]}}},\n" for code in sorted(languages)]
    parts.append("};\n\n}  // namespace\n\n")
    parts.append("std::span<const CatalogueLanguage> CatalogueLanguages() {\n"
                 "    return kLanguages;\n}\n\n}  // namespace corvalin\n")
    text = "".join(parts)
    # Written only when it changes, so that a build with nothing new compiles nothing again.
    if not os.path.exists(output) or open(output, encoding="utf-8").read() != text:
        with open(output, "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    main()
