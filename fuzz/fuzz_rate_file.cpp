// The rate file's reader over any bytes a file might hold, and its load and save over a file system
// that fails or races at every call as the same bytes decide (FakeFiles.h).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "Calculator.h"
#include "Errors.h"
#include "FakeFiles.h"
#include "FuzzCheck.h"
#include "RateFile.h"

namespace {

using corvalin::FormatRate;
using corvalin::ReadRate;
using corvalin::fuzz::Require;

bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

std::optional<double> Read(std::string_view bytes, bool& failed) {
    std::istringstream stream{std::string(bytes)};
    const std::optional<double> rate = ReadRate(stream);
    failed = stream.fail();
    return rate;
}

// The characters of the bytes as one byte each: a UTF-8 byte order mark at the start dropped, and
// after a UTF-16 one each code unit, those outside ASCII made a byte that fits nowhere in a number.
std::string Characters(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return std::string(bytes);
    std::string characters;
    for (std::size_t at = 2; at < bytes.size(); at += 2) {
        if (at + 1 == bytes.size()) {
            characters += '#';
            break;
        }
        const auto low = static_cast<unsigned char>(bytes[little ? at : at + 1]);
        const auto high = static_cast<unsigned char>(bytes[little ? at + 1 : at]);
        characters += high == 0 && low < 0x80 ? static_cast<char>(low) : '#';
    }
    return characters;
}

// The C library's correctly rounded reading of the same number, as an independent witness: the
// bytes as a text-mode read sees them (no CR, nothing from Ctrl-Z on), with the white space after
// the sign taken out, which strtod does not allow. Nothing for a hexadecimal text, which strtod
// would read and the rate file does not.
std::optional<double> Witness(std::string_view bytes) {
    std::string text;
    for (const char c : Characters(bytes)) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    std::string number;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number += text[at++];
        while (at < text.size() && IsSpace(text[at])) ++at;
    }
    const std::string_view rest = std::string_view(text).substr(at);
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return std::nullopt;
    number.append(rest);
    return std::strtod(number.c_str(), nullptr);
}

void CheckAgainstWitness(std::string_view bytes, double rate) {
    const std::optional<double> witness = Witness(bytes);
    if (!witness) return;
    if (std::isinf(*witness)) {
        // Beyond DBL_MAX plus half its last place: no rate from 2^1024 on, DBL_MAX below that.
        Require(std::fabs(rate) == DBL_MAX, "a value beyond the range that reads stays at its edge",
                bytes.substr(0, 200));
        Require(std::signbit(rate) == std::signbit(*witness), "the sign stays",
                bytes.substr(0, 200));
    } else if (std::fabs(*witness) >= 0x1p-1073) {
        // Below that the rate file rounds its own way (anything under 2^-1074 is 0).
        Require(rate == *witness, "a rate reads as its nearest double", bytes.substr(0, 200));
    }
}

// A load and a save in a folder that the bytes make up and then fail or race at every call.
void LoadAndSave(std::string_view bytes) {
    corvalin::fuzz::FakeFiles files(bytes);
    files.Populate(bytes.substr(0, 64));
    corvalin::Calculator calculator([](const std::exception&) {});
    corvalin::LoadRate(calculator, files);
    calculator.UserEdit(corvalin::Box::VatRate, "17.5");
    bool saved = true;
    try {
        corvalin::SaveRate(calculator, files);
    } catch (const corvalin::EInOutError&) {
        saved = false;
    }
    files.CheckAfterSave(FormatRate(17.5), saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool failed = false;
    LoadAndSave(bytes);
    const std::optional<double> rate = Read(bytes, failed);
    Require(failed == !rate.has_value(), "a read fails exactly when it gives no rate");
    if (!rate) return 0;
    Require(std::isfinite(*rate), "a rate is never NaN nor infinite");
    CheckAgainstWitness(bytes, *rate);

    // What is saved reads back, and saving that again writes the same bytes: a rate survives any
    // number of restarts once it has been saved.
    const std::string saved = FormatRate(*rate);
    Require(saved.size() >= 3 && saved.ends_with("\r\n"),
            "a saved rate is one line ending in CR LF", saved);
    const std::optional<double> loaded = Read(saved, failed);
    Require(loaded.has_value(), "a saved rate reads back", saved);
    Require(FormatRate(*loaded) == saved, "a saved rate loads and saves to the same bytes", saved);
    return 0;
}

