#include "RateFile.h"

#include <fstream>

#include "NumberText.h"

namespace corvalin {

void LoadRate(Calculator& calculator) {
    // Binary: the text-mode rules are ReadRate's, so the bytes read are the same on every platform.
    std::ifstream file(kRateFileName, std::ios::binary);
    if (!file.is_open()) return;
    if (const std::optional<double> rate = ReadRate(file)) calculator.SetVatRate(*rate);
}

void SaveRate(Calculator& calculator) {
    FileOperations files;
    SaveRate(calculator, files);
}

void SaveRate(Calculator& calculator, FileOperations& files) {
    const double rate = TextToNumber(calculator.Text(Box::VatRate), calculator.DecimalSeparator());
    calculator.SetVatRate(rate);
    // A file that cannot be written keeps its old content; the save says nothing about it.
    static_cast<void>(ReplaceFile(kRateFileName, FormatRate(rate), files));
}

}  // namespace corvalin
