// Writes the texts the program shows as the shell makes them, as JSON for the desktop tests
// (tests/support/desktop_harness.py): the tests read a window's title, the About box's version
// line, a report's caption and the decimal-mark hint from here, and so never spell them again.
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
#include "ProgramTitle.h"
#include "ReportText.h"

namespace {

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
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
    std::ofstream output(argv[1], std::ios::binary);
    output << "{\n"
           << " \"title\": " << JsonString(corvalin::ProgramTitle()) << ",\n"
           << " \"version_line\": " << JsonString(corvalin::VersionLine()) << ",\n"
           << " \"separator_hints\": {\".\": " << JsonString(corvalin::SeparatorHint('.'))
           << ", \",\": " << JsonString(corvalin::SeparatorHint(',')) << "},\n"
           << " \"report_captions\": {" << captions << "}\n"
           << "}\n";
    return output ? 0 : 1;
}
