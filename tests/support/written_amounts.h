#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Amounts written as people and programs write them, from values known beforehand: grouped with
// any of the marks in use, with either decimal mark, in exponent form, with currency signs, codes
// and names before or after, with labels before and tax or per-unit words after. The reading of a
// pasted amount must give back the value each was written from: the tests write thousands, the
// fuzz target writes one from each of its inputs.
namespace corvalin::testing_support {

// An exact decimal value, `digits` times ten to the `exponent`, with no leading or trailing zero
// in `digits`; zero has no digits and no sign.
struct ExactDecimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;
};

inline ExactDecimal Exact(bool negative, std::string digits, int exponent) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    digits.erase(0, first);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<int>(digits.size() - 1 - last);
    digits.erase(last + 1);
    return {negative, std::move(digits), exponent};
}

inline std::string Show(const ExactDecimal& value) {
    return (value.negative ? "-" : "") + (value.digits.empty() ? "0" : value.digits) + "E" +
           std::to_string(value.exponent);
}

// The value of a text as the boxes hold numbers ("-1234.5", "1,5E-5"); nothing for any other
// text.
inline std::optional<ExactDecimal> ValueOfBoxText(std::string_view text, char separator) {
    std::size_t at = 0;
    auto isDigit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    std::string digits;
    int exponent = 0;
    while (isDigit()) digits += text[at++];
    if (at < text.size() && text[at] == separator) {
        ++at;
        for (; isDigit(); --exponent) digits += text[at++];
    }
    if (digits.empty()) return std::nullopt;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        const bool down = at < text.size() && text[at] == '-';
        if (down || (at < text.size() && text[at] == '+')) ++at;
        if (!isDigit()) return std::nullopt;
        int power = 0;
        for (; isDigit() && power < 100000; ++at) power = power * 10 + (text[at] - '0');
        exponent += down ? -power : power;
    }
    if (at != text.size()) return std::nullopt;
    return Exact(negative, std::move(digits), exponent);
}

// A text as pasted, and the value it was written from.
struct WrittenAmount {
    std::string text;
    ExactDecimal value;
};

namespace written_amounts {

#define CORVALIN_EURO "\xE2\x82\xAC"
#define CORVALIN_NBSP "\xC2\xA0"

// Marks that group an amount's digits: ",", ".", space, apostrophe, typeset apostrophe, no-break,
// narrow no-break and thin space.
inline constexpr std::string_view kGroupMarks[] = {
    ",", ".", " ", "'", "\xE2\x80\x99", CORVALIN_NBSP, "\xE2\x80\xAF", "\xE2\x80\x89",
};

// Currency signs and codes as they stand before an amount, touching it or not.
inline constexpr std::string_view kCurrencyBefore[] = {
    "$",
    CORVALIN_EURO,
    "\xC2\xA3",
    "\xC2\xA5",
    "\xE2\x82\xB9",
    "US$",
    "R$ ",
    "Fr. ",
    "EUR ",
    "USD ",
    "CHF ",
    "PLN ",
    "GBP ",
    CORVALIN_EURO " ",
    CORVALIN_EURO CORVALIN_NBSP,
    "$ ",
};

// Currency signs, codes and names as they stand after an amount.
inline constexpr std::string_view kCurrencyAfter[] = {
    CORVALIN_EURO,
    " " CORVALIN_EURO,
    CORVALIN_NBSP CORVALIN_EURO,
    " EUR",
    " CHF",
    " USD",
    " PLN",
    " GBP",
    " SEK",
    " euros",
    " Euro",
    " dollars",
    " z\xC5\x82",
    " z\xC5\x82otych",
    " francs",
    " Franken",
    " pounds",
    " d\xC3\xB3lares",
    " kr",
    " Fr.",
    " \xE2\x82\xB9",
    "$",
};

// Labels before an amount, as invoices, receipts and shops write them.
inline constexpr std::string_view kLabels[] = {
    "Total: ",
    "Total:",
    "TOTAL: ",
    "Price: ",
    "Unit price: ",
    "Preis: ",
    "Gesamtbetrag: ",
    "Prix : ",
    "Montant TTC : ",
    "Importe: ",
    "Totale: ",
    "Bedrag: ",
    "Razem: ",
    "Cena: ",
    "Sub-total ",
    "Netto-Betrag ",
    "Coffee - ",
    "Summe ",
    "\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE: ",
    "Prix \xC3\xA0 l'unit\xC3\xA9 : ",
};

// What follows an amount and leaves it as it is: tax and price words, per-unit words, and one
// punctuation mark that ends it in a sentence.
inline constexpr std::string_view kAfter[] = {
    " inkl. MwSt.",
    " zzgl. MwSt.",
    " incl. VAT",
    " excl. VAT",
    " ex VAT",
    " TTC",
    " HT",
    " TVA incluse",
    " IVA incluido",
    " IVA inclusa",
    " incl. btw",
    " btw",
    " netto",
    " brutto",
    " net",
    " gross",
    " per piece",
    " each",
    " pcs",
    " St\xC3\xBC"
    "ck",
    " pro St\xC3\xBC"
    "ck",
    " par pi\xC3\xA8"
    "ce",
    " por unidad",
    " cad.",
    " szt.",
    ",",
    ".",
    ";",
};

// Blanks around the whole text, as a spreadsheet's cell or a careless selection brings them.
inline constexpr std::pair<std::string_view, std::string_view> kAround[] = {
    {"", ""}, {" ", " "}, {"\t", "\r\n"}, {CORVALIN_NBSP, ""}, {"  ", "\n"},
};

#undef CORVALIN_EURO
#undef CORVALIN_NBSP

template <class Pick, class T, std::size_t N>
const T& OneOf(Pick& pick, const T (&choices)[N]) {
    return choices[pick(N)];
}

template <class Pick>
std::string Digits(Pick& pick, std::size_t count, bool nonZeroFirst) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + (i == 0 && nonZeroFirst ? 1 + pick(9) : pick(10)));
    }
    return digits;
}

}  // namespace written_amounts

// Writes an amount of `pick`'s choosing: `pick(n)` gives a number below n, and decides the value
// and every choice of its writing. Nothing where the writing is one no reader can tell from
// another: a single mark followed by exactly three digits, and no other mark, meant otherwise
// than the locale whose decimal mark is `localeSeparator` reads it ("1,234" meant as 1.234 where
// that mark is '.', or "1.234" meant as 1234 where it is '.').
template <class Pick>
std::optional<WrittenAmount> WriteAnAmount(Pick&& pick, char localeSeparator) {
    using namespace written_amounts;
    const char decimalMark = pick(2) == 0 ? '.' : ',';
    std::string number;
    ExactDecimal value;
    bool negative = pick(3) == 0;
    if (pick(4) == 0) {
        // The exponent form of programs and scientific notation ("1.5E-5", "1,234560e+05"): one
        // digit before the mark, and nobody groups the digits.
        const std::string head = Digits(pick, 1, true);
        const std::string fraction = Digits(pick, pick(8), false);
        const int power = static_cast<int>(pick(41)) - 20;
        number = head;
        if (!fraction.empty()) number.append(1, decimalMark).append(fraction);
        number += pick(2) == 0 ? 'E' : 'e';
        if (power < 0) {
            number += '-';
        } else if (pick(2) == 0) {
            number += '+';
        }
        const std::string written = std::to_string(power < 0 ? -power : power);
        if (written.size() < 2 && pick(2) == 0) number += '0';
        number += written;
        value = Exact(negative, head + fraction, power - static_cast<int>(fraction.size()));
    } else {
        const std::size_t headSize = pick(13);
        const std::string whole = headSize == 0 ? "0" : Digits(pick, headSize, true);
        const std::string fraction = Digits(pick, pick(5), false);
        std::string_view group = pick(3) == 0 ? std::string_view() : OneOf(pick, kGroupMarks);
        if (group.size() == 1 && group[0] == decimalMark) group = decimalMark == '.' ? "," : ".";
        const bool grouped = !group.empty() && whole.size() > 3;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (grouped && i > 0 && (whole.size() - i) % 3 == 0) number += group;
            number += whole[i];
        }
        if (!fraction.empty()) number.append(1, decimalMark).append(fraction);
        const bool groupIsAMark = group == "." || group == ",";
        if (fraction.size() == 3 && !grouped && decimalMark != localeSeparator && whole[0] != '0') {
            return std::nullopt;
        }
        if (fraction.empty() && grouped && groupIsAMark && whole.size() <= 6 &&
            group[0] == localeSeparator) {
            return std::nullopt;
        }
        value = Exact(negative, whole + fraction, -static_cast<int>(fraction.size()));
    }
    negative = value.negative;

    const std::string_view label = pick(3) == 0 ? OneOf(pick, kLabels) : std::string_view();
    const unsigned currency = pick(3);  // none, before, after
    const std::string_view before = currency == 1 ? OneOf(pick, kCurrencyBefore) : "";
    const std::string_view after = currency == 2 ? OneOf(pick, kCurrencyAfter) : "";
    const std::string_view sign = !negative ? "" : pick(4) == 0 ? "\xE2\x88\x92" : "-";
    // Nobody writes a sign before a code or a name ("-EUR 5"), only before a sign ("-$5").
    const bool beforeIsAWord =
        !before.empty() && static_cast<unsigned char>(before[0]) < 0x80 && before[0] != '$';
    const bool signAfterCurrency = beforeIsAWord || pick(2) == 0;
    std::string_view words = pick(3) == 0 ? OneOf(pick, kAfter) : std::string_view();
    // An abbreviation's point ends a sentence as well: nobody writes "5 Fr..".
    if (words == "." && after.ends_with('.')) words = {};
    const auto& [lead, trail] = OneOf(pick, kAround);

    std::string text(lead);
    text += label;
    if (!signAfterCurrency) text += sign;
    text += before;
    if (signAfterCurrency) text += sign;
    text += number;
    text += after;
    text += words;
    text += trail;
    return WrittenAmount{std::move(text), std::move(value)};
}

}  // namespace corvalin::testing_support
