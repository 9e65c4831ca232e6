#pragma once

// The text a saved rate must be, worked out apart from the program's writer, and what the readers
// of earlier versions took: the reference that the rate file's tests and its fuzz target check the
// writer against.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace corvalin::testing_support {

// The nearest double to a decimal text, by from_chars. Not by the C library's strtod, which is not
// correctly rounded everywhere: mingw-w64's reads 3.839223843572815e-239 as 2^-792, whose text
// that is not (it is the text of the double below).
inline double NearestDouble(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The text a rate is saved as, worked out from printf's digits: the fewest significant digits
// whose text reads back as the rate, the one nearest to the rate where two have that many (the one
// printf rounds to, or a neighbour of it where the rate is a power of two, whose doubles below lie
// closer than those above), in "%g"'s form: "%e" for a decimal exponent below -4 or of 6 or more,
// "%f" otherwise.
inline std::string ShortestText(double rate) {
    std::string text = std::signbit(rate) ? "-" : "";
    if (rate == 0) return text + "0";
    char printed[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(printed, sizeof printed, "%.*e", digits - 1, std::fabs(rate));
        // The rounded digits as a whole number, and the power of ten of its last digit.
        const char* e = std::strchr(printed, 'e');
        std::string mantissa;
        for (const char* c = printed; c != e; ++c) {
            if (*c != '.') mantissa += *c;
        }
        const long long rounded = std::stoll(mantissa);
        const int last = std::atoi(e + 1) - (digits - 1);
        std::string found;
        for (const long long candidate : {rounded, rounded - 1, rounded + 1}) {
            const std::string scaled =
                text + std::to_string(candidate) + "e" + std::to_string(last);
            if (NearestDouble(scaled) == rate) {
                found = std::to_string(candidate);
                break;
            }
        }
        if (found.empty()) continue;
        // The power of ten of the first digit (rounded - 1 or + 1 may have a digit fewer or more).
        const int exponent = last + static_cast<int>(found.size()) - 1;
        while (found.size() > 1 && found.back() == '0') found.pop_back();
        if (exponent < -4 || exponent >= 6) {
            text.append(1, found[0]);
            if (found.size() > 1) text.append(".").append(found, 1);
            std::snprintf(printed, sizeof printed, "e%c%02d", exponent < 0 ? '-' : '+',
                          std::abs(exponent));
            return text.append(printed);
        }
        if (exponent < 0) {
            return text.append("0.")
                .append(static_cast<std::size_t>(-exponent - 1), '0')
                .append(found);
        }
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (found.size() <= whole) return text.append(found).append(whole - found.size(), '0');
        return text.append(found, 0, whole).append(".").append(found, whole);
    }
    return "no text of 17 digits reads back";
}

// What the readers of earlier versions took: an optional '-', digits, an optional '.' and digits,
// an optional exponent; no comma, no '+' before the number, no white space.
inline bool EarlierReadersTake(std::string_view text) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    if (at < text.size() && text[at] == '-') ++at;
    if (!digits()) return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < text.size() && text[at] == 'e') {
        ++at;
        if (at == text.size() || (text[at] != '+' && text[at] != '-')) return false;
        ++at;
        if (!digits()) return false;
    }
    return at == text.size();
}

}  // namespace corvalin::testing_support
