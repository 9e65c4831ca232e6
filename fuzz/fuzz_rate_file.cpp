// The rate file's reader over any bytes a file might hold, against a model of its rules worked out
// here with the C library's strtod; its writer's text for every rate read, against the shortest
// text that the rate file's tests work it out as (shortest_rate_text.h); and its load and save over a file system that fails or
// races at every call as the same bytes decide (FakeFiles.h).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "Calculator.h"
#include "Errors.h"
#include "FakeFiles.h"
#include "FuzzCheck.h"
#include "RateFile.h"
#include "shortest_rate_text.h"

namespace {

using corvalin::FormatRate;
using corvalin::ReadRate;
using corvalin::fuzz::Require;

bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// What ReadRate gives: a rate, none (`failed`), or the error of bytes in an encoding it does not
// read (`unread`).
std::optional<double> Read(std::string_view bytes, bool& failed, std::error_code& unread) {
    std::istringstream stream{std::string(bytes)};
    unread.clear();
    try {
        const std::optional<double> rate = ReadRate(stream);
        failed = stream.fail();
        return rate;
    } catch (const std::system_error& failure) {
        failed = stream.fail();
        unread = failure.code();
        return std::nullopt;
    }
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}
unsigned char ByteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The encoding the first bytes tell: UTF-32 and a byte order mark written twice are not read.
enum class Encoding { Bytes, Utf8Mark, Utf16Little, Utf16Big, Unread };
struct Told {
    Encoding encoding;
    std::size_t mark;  // the bytes of the byte order mark
};

Told Tell(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "\xFF\xFE\0\0"sv) || StartsWith(bytes, "\0\0\xFE\xFF"sv))
        return {Encoding::Unread, 0};
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        if (StartsWith(bytes.substr(3), "\xEF\xBB\xBF")) return {Encoding::Unread, 0};
        return {Encoding::Utf8Mark, 3};
    }
    if (StartsWith(bytes, "\xFF\xFE")) {
        if (StartsWith(bytes.substr(2), "\xFF\xFE")) return {Encoding::Unread, 0};
        return {Encoding::Utf16Little, 2};
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        if (StartsWith(bytes.substr(2), "\xFE\xFF")) return {Encoding::Unread, 0};
        return {Encoding::Utf16Big, 2};
    }
    // Without a mark: a character and three NULs, or three NULs and a character, is UTF-32; a NUL
    // in every other byte UTF-16.
    if (bytes.size() >= 4 && ByteAt(bytes, 0) != 0 && ByteAt(bytes, 1) == 0 &&
        ByteAt(bytes, 2) == 0 && ByteAt(bytes, 3) == 0)
        return {Encoding::Unread, 0};
    if (bytes.size() >= 4 && ByteAt(bytes, 0) == 0 && ByteAt(bytes, 1) == 0 &&
        ByteAt(bytes, 2) == 0 && ByteAt(bytes, 3) != 0)
        return {Encoding::Unread, 0};
    if (bytes.size() >= 2 && ByteAt(bytes, 0) != 0 && ByteAt(bytes, 1) == 0)
        return {Encoding::Utf16Little, 0};
    if (bytes.size() >= 2 && ByteAt(bytes, 0) == 0 && ByteAt(bytes, 1) != 0)
        return {Encoding::Utf16Big, 0};
    return {Encoding::Bytes, 0};
}

// The characters of the bytes as one byte each: the byte order mark dropped, and of UTF-16 each
// code unit, those outside ASCII made a byte that fits nowhere in a number.
std::string Characters(std::string_view bytes) {
    const Told told = Tell(bytes);
    bytes.remove_prefix(told.mark);
    if (told.encoding != Encoding::Utf16Little && told.encoding != Encoding::Utf16Big)
        return std::string(bytes);
    const bool little = told.encoding == Encoding::Utf16Little;
    std::string characters;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        if (at + 1 == bytes.size()) {
            characters += '#';
            break;
        }
        const auto low = ByteAt(bytes, little ? at : at + 1);
        const auto high = ByteAt(bytes, little ? at + 1 : at);
        characters += high == 0 && low < 0x80 ? static_cast<char>(low) : '#';
    }
    return characters;
}

// What the bytes must give, worked out on its own: the bytes as a text-mode read sees them (no CR,
// nothing from Ctrl-Z on), the number's form checked here ([sign][space]digits[mark digits] with a
// digit at least, an exponent with a digit, no more than kRateDigitLimit digits in all), and its
// value read by the C library's correctly rounded strtod, with the mark made the point it reads in
// the "C" locale and the white space after the sign taken out, which strtod does not allow.
enum class Expect {
    NoRate,
    Value,     // `value`, which is finite
    Beyond,    // strtod's infinity: no rate from 2^1024 on, DBL_MAX below that
    Unjudged,  // a hexadecimal text, which strtod would read and the rate file does not
};
struct Witnessed {
    Expect expect = Expect::NoRate;
    double value = 0;
};

Witnessed Witness(std::string_view bytes) {
    if (bytes.size() > corvalin::kRateByteLimit) return {Expect::Unjudged};
    std::string text;
    for (const char c : Characters(bytes)) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    std::string number;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number += text[at++];
        while (at < text.size() && IsSpace(text[at])) ++at;
    }
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) return {Expect::Unjudged};
    std::size_t digits = 0;
    const auto takeDigits = [&] {
        while (at < text.size() && isDigit(text[at])) {
            number += text[at++];
            ++digits;
        }
    };
    takeDigits();
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        number += '.';
        ++at;
        takeDigits();
    }
    if (digits == 0) return {Expect::NoRate};
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        number += text[at++];
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
        const std::size_t mantissaDigits = digits;
        takeDigits();
        if (digits == mantissaDigits) return {Expect::NoRate};
    }
    if (digits > corvalin::kRateDigitLimit) return {Expect::NoRate};
    const double value = std::strtod(number.c_str(), nullptr);
    return {std::isinf(value) ? Expect::Beyond : Expect::Value, value};
}

void CheckAgainstWitness(std::string_view bytes, const std::optional<double>& rate) {
    const Witnessed witness = Witness(bytes);
    const std::string_view shown = bytes.substr(0, 200);
    switch (witness.expect) {
        case Expect::NoRate:
            Require(!rate, "bytes that hold no number read as no rate", shown);
            break;
        case Expect::Value:
            Require(rate.has_value(), "bytes that hold a number read as a rate", shown);
            // Below 2^-1073 the rate file rounds its own way (anything under 2^-1074 is 0).
            if (std::fabs(witness.value) >= 0x1p-1073)
                Require(*rate == witness.value, "a rate reads as its nearest double", shown);
            break;
        case Expect::Beyond:
            if (!rate) break;
            Require(std::fabs(*rate) == DBL_MAX,
                    "a value beyond the range that reads stays at its edge", shown);
            Require(std::signbit(*rate) == std::signbit(witness.value), "the sign stays", shown);
            break;
        case Expect::Unjudged:
            break;
    }
}

using corvalin::testing_support::EarlierReadersTake;
using corvalin::testing_support::ShortestText;

// A load and a save in a folder that the bytes make up and then fail or race at every call.
void LoadAndSave(std::string_view bytes) {
    corvalin::fuzz::FakeFiles files(bytes);
    files.Populate(bytes.substr(0, 64));
    corvalin::Calculator calculator([](const std::exception&) {});
    // A rate no file here holds: a load that leaves it had nothing to read.
    constexpr double kUntouched = 42.25;
    calculator.SetVatRate(kUntouched);
    corvalin::LoadRate(calculator, files);
    if (calculator.VatRate() != kUntouched) {
        // Read from the old file's bytes, or from a regular file a race put in its place.
        bool failed = false;
        std::error_code unread;
        const std::optional<double> old = Read(bytes.substr(0, 64), failed, unread);
        Require(calculator.VatRate() == old.value_or(kUntouched) || calculator.VatRate() == 99,
                "a rate loaded is one that a file there held");
    }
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
    std::error_code unread;
    LoadAndSave(bytes);
    const std::optional<double> rate = Read(bytes, failed, unread);
    // UTF-32 and a byte order mark twice are told from the first bytes, whatever follows.
    Require(static_cast<bool>(unread) == (Tell(bytes).encoding == Encoding::Unread),
            "bytes are unreadable exactly when UTF-32 or a doubled mark starts them",
            bytes.substr(0, 16));
    Require(failed == !rate.has_value(), "a read fails exactly when it gives no rate");
    if (unread) return 0;
    CheckAgainstWitness(bytes, rate);
    if (!rate) return 0;
    Require(std::isfinite(*rate), "a rate is never NaN nor infinite");

    // What is saved is the shortest text of the rate, in a form the earlier versions read; it reads
    // back as the very same double, so a rate survives any number of restarts once it is saved.
    const std::string saved = FormatRate(*rate);
    Require(saved.size() >= 3 && saved.ends_with("\r\n"),
            "a saved rate is one line ending in CR LF", saved);
    const std::string number = saved.substr(0, saved.size() - 2);
    Require(number == ShortestText(*rate), "a saved rate is its shortest text", saved);
    Require(EarlierReadersTake(number), "a saved rate is read by the earlier versions", saved);
    const std::optional<double> loaded = Read(saved, failed, unread);
    Require(loaded.has_value() && std::memcmp(&*loaded, &*rate, sizeof *rate) == 0,
            "a saved rate reads back as the same double", saved);
    Require(FormatRate(*loaded) == saved, "a saved rate loads and saves to the same bytes", saved);
    return 0;
}
