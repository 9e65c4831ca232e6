// Writes the texts the program shows as the shell makes them, as JSON for the desktop tests
// (tests/support/desktop_harness.py): the tests read a window's title, the About box's version
// line, a report's caption and the decimal-mark hint from here, and so never spell them again.
// "languages" holds them again in each language of the catalogue, with the designs' texts by
// control and menu name, and the sentences of the failures by their English wording.
//
//     corvalin_program_texts OUTPUT.json EXECUTABLE...
//
// A report's caption comes from the executable's name: one for each executable named.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "BoxBinding.h"
#include "Catalogue.h"
#include "Designs.h"
#include "ProgramTitle.h"
#include "ReportText.h"

namespace {

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// A design's texts in the language in use, by the name of the control or menu that shows them.
std::string DesignTexts(const corvalin::design::Form& form) {
    using corvalin::Translated;
    std::string texts = "{\"caption\": " + JsonString(Translated(form.name, form.caption));
    for (const corvalin::design::Control& control : form.controls) {
        texts +=
            ", " + JsonString(control.name) +
            ": {\"text\": " + JsonString(Translated(form.name, control.text)) +
            ", \"accessibleName\": " + JsonString(Translated(form.name, control.accessibleName)) +
            "}";
    }
    for (const corvalin::design::Menu& menu : form.menu) {
        texts += ", " + JsonString(menu.name) +
                 ": {\"text\": " + JsonString(Translated(form.name, menu.title)) + "}";
        for (const corvalin::design::MenuItem& item : menu.items) {
            texts += ", " + JsonString(item.name) +
                     ": {\"text\": " + JsonString(Translated(form.name, item.text)) + "}";
        }
    }
    return texts + "}";
}

// The catalogue's sentences (the texts without a context) in the language in use, by their
// English.
std::string Sentences(const corvalin::CatalogueLanguage& language) {
    std::string sentences;
    for (const corvalin::CatalogueEntry& entry : language.entries) {
        if (entry.key.find('\x04') != std::string_view::npos) continue;
        if (!sentences.empty()) sentences += ", ";
        sentences += JsonString(entry.key) + ": " + JsonString(entry.text);
    }
    return "{" + sentences + "}";
}

// The texts of the language in use.
std::string LanguageTexts(const std::string& sentences) {
    return "{\"title\": " + JsonString(corvalin::ProgramTitle()) +
           ", \"version_line\": " + JsonString(corvalin::VersionLine()) +
           ", \"separator_hints\": {\".\": " + JsonString(corvalin::SeparatorHint('.')) +
           ", \",\": " + JsonString(corvalin::SeparatorHint(',')) + "}" +
           ", \"MainForm\": " + DesignTexts(corvalin::design::kMainForm) +
           ", \"AboutForm\": " + DesignTexts(corvalin::design::kAboutForm) +
           ", \"sentences\": " + sentences + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: corvalin_program_texts OUTPUT.json EXECUTABLE...\n";
        return 2;
    }
    std::string captions;
    for (int i = 2; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        if (!captions.empty()) captions += ", ";
        captions += JsonString(name) + ": " + JsonString(corvalin::ApplicationTitle(name));
    }
    std::string languages = " \"en\": " + LanguageTexts("{}");
    for (const corvalin::CatalogueLanguage& language : corvalin::CatalogueLanguages()) {
        corvalin::UseLanguage(language.code);
        languages += ",\n " + JsonString(language.code) + ": " + LanguageTexts(Sentences(language));
    }
    corvalin::UseLanguage(corvalin::kEnglish);
    std::ofstream output(argv[1], std::ios::binary);
    output << "{\n"
           << " \"title\": " << JsonString(corvalin::ProgramTitle()) << ",\n"
           << " \"version_line\": " << JsonString(corvalin::VersionLine()) << ",\n"
           << " \"separator_hints\": {\".\": " << JsonString(corvalin::SeparatorHint('.'))
           << ", \",\": " << JsonString(corvalin::SeparatorHint(',')) << "},\n"
           << " \"report_captions\": {" << captions << "},\n"
           << " \"languages\": {\n"
           << languages << "}\n"
           << "}\n";
    return output ? 0 : 1;
}
