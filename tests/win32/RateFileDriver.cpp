// Loads or saves the rate file as the Windows program does, with nothing around it, in the working
// folder: the tests under wine (tests/windows) prepare the folder from the Linux side, run it there
// and look at what became of each file. Prints one line, the rate or the report of a failure.
//
//   corvalin_rate_file load         the rate read, or the report of a file that could not be read
//   corvalin_rate_file save RATE    "saved", or the report of the failed save, for RATE typed in
//                                   the rate box
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "Calculator.h"
#include "NumberToText.h"
#include "RateFile.h"

int main(int argc, char** argv) {
    using namespace corvalin;
    const std::string_view command = argc > 1 ? argv[1] : "";
    Calculator calculator(
        [](const std::exception& failure) { std::printf("reported: %s\n", failure.what()); });
    FileOperations files;
    if (command == "load" && argc == 2) {
        if (const auto failure = LoadRate(calculator, files)) {
            std::printf("reported: %s\n", failure->what());
        } else {
            std::printf("%s\n", NumberToText(calculator.VatRate(), '.').c_str());
        }
        return 0;
    }
    if (command == "save" && argc == 3) {
        calculator.Assign(Box::VatRate, argv[2]);
        try {
            SaveRate(calculator, files);
            std::printf("saved\n");
        } catch (const std::exception& failure) {
            std::printf("reported: %s\n", failure.what());
        }
        return 0;
    }
    std::fputs("usage: corvalin_rate_file load | save RATE\n", stderr);
    return 2;
}
