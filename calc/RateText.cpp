// The bytes of the rate file: reading a number from them and writing one.
#include "RateText.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>


namespace corvalin {
namespace {

using Traits = std::char_traits<char>;

constexpr int kCtrlZ = 0x1A;

bool IsDigit(int c) noexcept {
    return c >= '0' && c <= '9';
}
// The white space of the "C" locale's isspace.
bool IsSpace(int c) noexcept {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// A character of UTF-16 outside ASCII: it fits nowhere in a number, as a byte above 0x7F does not.
constexpr int kNotFitting = 0x100;

// A stream's bytes, a few of which may be read ahead to tell the encoding. What is read ahead is
// put back into the stream where it lets that be done, and otherwise held here until it is taken.
class ReadAhead {
  public:
    // The most bytes read ahead: a byte order mark's and the next one's.
    static constexpr std::size_t kMost = 6;

    explicit ReadAhead(std::streambuf& buffer) noexcept : buffer_(buffer) {}

    // The byte `ahead` places from the reading position (0 to 255), or eof; `ahead` < kMost.
    int At(std::size_t ahead) {
        while (count_ <= ahead) {
            const int c = buffer_.sbumpc();
            if (c == Traits::eof()) return c;
            held_[(first_ + count_++) % kMost] = c;
        }
        return held_[(first_ + ahead) % kMost];
    }
    int Peek() { return count_ == 0 ? buffer_.sgetc() : held_[first_]; }
    int Bump() {
        if (count_ == 0) return buffer_.sbumpc();
        const int c = held_[first_];
        first_ = (first_ + 1) % kMost;
        --count_;
        return c;
    }
    // The bytes read ahead and not taken go back into the stream, the last first, as far as it
    // takes them: they are the last the stream handed out.
    void GiveBack() {
        while (count_ > 0 && buffer_.sungetc() != Traits::eof()) --count_;
    }

  private:
    std::streambuf& buffer_;
    std::array<int, kMost> held_{};  // read from the stream and not yet taken, from first_ on
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// A stream's characters as a text-mode read sees them: every CR is dropped, wherever it stands, and
// a Ctrl-Z ends the data. The characters are its bytes, or UTF-16 code units where the first bytes
// say so (see ReadRate). Only the characters taken are consumed; the deciding byte stays in the
// stream (of UTF-16, the deciding character's two bytes are taken). After kRateByteLimit bytes
// taken (a byte order mark's included) the data ends too, as over the limit unless the stream ends
// there.
class TextModeBytes {
  public:
    explicit TextModeBytes(std::streambuf& buffer) noexcept : bytes_(buffer) {}

    // Reads the byte order mark, if there is one, and tells the encoding. The error of bytes in an
    // encoding that is not read, or none.
    std::error_code Start() {
        const auto startsWith = [this](std::initializer_list<int> mark) {
            std::size_t at = 0;
            for (const int byte : mark) {
                if (bytes_.At(at++) != byte) return false;
            }
            return true;
        };
        const auto takeMark = [this](std::size_t size) {
            for (std::size_t i = 0; i < size; ++i) bytes_.Bump();
            taken_ = size;
        };
        std::error_code unread;
        // UTF-32's little-endian mark begins with UTF-16's: it is looked for first.
        if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF})) {
            unread = RateTextError::Utf32;
        } else if (startsWith({0xEF, 0xBB, 0xBF})) {
            takeMark(3);
            if (startsWith({0xEF, 0xBB, 0xBF})) unread = RateTextError::DoubledMark;
        } else if (startsWith({0xFF, 0xFE})) {
            encoding_ = Encoding::Utf16LittleEndian;
            takeMark(2);
            if (startsWith({0xFF, 0xFE})) unread = RateTextError::DoubledMark;
        } else if (startsWith({0xFE, 0xFF})) {
            encoding_ = Encoding::Utf16BigEndian;
            takeMark(2);
            if (startsWith({0xFE, 0xFF})) unread = RateTextError::DoubledMark;
        } else {
            // No mark: a NUL in every other byte is UTF-16, in three of every four UTF-32. A
            // character of ASCII has a NUL for its high byte, and no text starts with a NUL.
            const int first = bytes_.At(0);
            const int second = bytes_.At(1);
            const bool firstIsCharacter = first != 0 && first != Traits::eof();
            const bool secondIsCharacter = second != 0 && second != Traits::eof();
            if (second == 0 && bytes_.At(2) == 0 && bytes_.At(3) == 0 && firstIsCharacter) {
                unread = RateTextError::Utf32;
            } else if (first == 0 && second == 0 && bytes_.At(2) == 0 && bytes_.At(3) != 0 &&
                       bytes_.At(3) != Traits::eof()) {
                unread = RateTextError::Utf32;
            } else if (firstIsCharacter && second == 0) {
                encoding_ = Encoding::Utf16LittleEndian;
            } else if (first == 0 && secondIsCharacter) {
                encoding_ = Encoding::Utf16BigEndian;
            }
        }
        bytes_.GiveBack();
        return unread;
    }

    // The next character (a byte, 0 to 255, or kNotFitting) without taking it, or eof at the end
    // of the data.
    int Peek() {
        while (!ended_) {
            const int c = Current();
            if (c == Traits::eof()) {
                ended_ = reachedEndOfFile_ = true;
            } else if (c == kCtrlZ) {
                ended_ = true;
            } else if (taken_ + width_ > kRateByteLimit) {
                ended_ = overLimit_ = true;
            } else if (c == '\r') {
                Take();
            } else {
                return c;
            }
        }
        return Traits::eof();
    }
    void Take() {
        if (held_ != kNoneHeld) {
            held_ = kNoneHeld;
        } else {
            bytes_.Bump();
        }
        taken_ += width_;
    }
    bool ReachedEndOfFile() const noexcept { return reachedEndOfFile_; }
    bool OverLimit() const noexcept { return overLimit_; }

  private:
    enum class Encoding { Bytes, Utf16LittleEndian, Utf16BigEndian };
    static constexpr int kNoneHeld = -2;  // neither a byte nor eof

    // The character at the reading position; a UTF-16 one is read whole and held until taken.
    int Current() {
        if (held_ != kNoneHeld) return held_;
        if (encoding_ == Encoding::Bytes) return bytes_.Peek();
        const int first = bytes_.Bump();
        if (first == Traits::eof()) return first;
        const int second = bytes_.Bump();
        if (second == Traits::eof()) {
            // Half a code unit at the end: no character that could belong to a number.
            width_ = 1;
            held_ = kNotFitting;
        } else {
            const int unit = encoding_ == Encoding::Utf16LittleEndian ? first | second << 8
                                                                      : first << 8 | second;
            width_ = 2;
            held_ = unit < 0x80 ? unit : kNotFitting;
        }
        return held_;
    }

    ReadAhead bytes_;
    Encoding encoding_ = Encoding::Bytes;
    int held_ = kNoneHeld;   // a character read from the stream and not yet taken
    std::size_t width_ = 1;  // the bytes of the character at the reading position
    std::size_t taken_ = 0;
    bool ended_ = false;
    bool reachedEndOfFile_ = false;
    bool overLimit_ = false;
};

// The number as read, before conversion.
struct ScannedNumber {
    bool negative = false;
    std::string digits;  // the mantissa's digits, integer part then fraction, leading zeros kept
    std::size_t integerDigits = 0;
    std::int64_t exponent = 0;  // saturated at ±kExponentCap
};

// Far enough: with at most 5132 mantissa digits, a decimal exponent this large puts any non-zero
// value beyond 2^1024 or below 2^-1074, so a larger one would decide nothing new.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// Reads [space][sign][space]digits[(.|,)digits][(e|E)[sign]digits]; nothing when the bytes hold no
// number of that form or one with more than kRateDigitLimit digits. Stops at the first byte that
// does not fit, and at the first digit over the limit, so a hostile file is never read to its end.
std::optional<ScannedNumber> Scan(TextModeBytes& in) {
    ScannedNumber number;
    std::size_t digitsRead = 0;
    bool overLimit = false;
    // The next digit, taken; nothing at a byte that is not a digit, and at a digit over the limit,
    // which both the mantissa's and the exponent's digits count against.
    auto nextDigit = [&]() -> std::optional<int> {
        const int c = in.Peek();
        if (!IsDigit(c)) return std::nullopt;
        if (++digitsRead > kRateDigitLimit) {
            overLimit = true;
            return std::nullopt;
        }
        in.Take();
        return c - '0';
    };

    while (IsSpace(in.Peek())) in.Take();
    if (const int c = in.Peek(); c == '+' || c == '-') {
        number.negative = c == '-';
        in.Take();
        while (IsSpace(in.Peek())) in.Take();
    }
    while (const auto digit = nextDigit()) number.digits += static_cast<char>('0' + *digit);
    number.integerDigits = number.digits.size();
    // The decimal mark: the point of the file as written, or the comma of a hand-edited one.
    if (const int c = in.Peek(); !overLimit && (c == '.' || c == ',')) {
        in.Take();
        while (const auto digit = nextDigit()) number.digits += static_cast<char>('0' + *digit);
    }
    if (overLimit || number.digits.empty()) return std::nullopt;

    if (const int c = in.Peek(); c == 'e' || c == 'E') {
        in.Take();
        bool negativeExponent = false;
        if (const int sign = in.Peek(); sign == '+' || sign == '-') {
            negativeExponent = sign == '-';
            in.Take();
        }
        const std::size_t mantissaDigits = digitsRead;
        std::int64_t exponent = 0;
        while (const auto digit = nextDigit())
            exponent = std::min(exponent * 10 + *digit, kExponentCap);
        if (overLimit || digitsRead == mantissaDigits) return std::nullopt;
        number.exponent = negativeExponent ? -exponent : exponent;
    }
    return number;
}

// A positive decimal value written 0.d1d2...dn times 10^exponent, with d1 and dn not zero; two
// such values compare as their exponents do, then as their digit strings do.
struct Scientific {
    std::string_view digits;
    std::int64_t exponent;
};

int Compare(const Scientific& a, const Scientific& b) noexcept {
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    return a.digits.compare(b.digits);
}

// The decimal digits of base^power, most significant first, by exact schoolbook multiplication.
std::string DigitsOfPower(unsigned base, unsigned power) {
    std::vector<unsigned> little{1};  // least significant digit first
    for (unsigned step = 0; step < power; ++step) {
        unsigned carry = 0;
        for (unsigned& digit : little) {
            const unsigned product = digit * base + carry;
            digit = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) little.push_back(carry % 10);
    }
    std::string digits;
    for (auto it = little.rbegin(); it != little.rend(); ++it)
        digits += static_cast<char>('0' + *it);
    return digits;
}

// The edges of the double range as exact decimals: 2^1024 = 0.17976...216 (309 digits) times
// 10^309, and 2^-1074 = 5^1074 / 10^1074 = 0.49406...625 (751 digits) times 10^(751 - 1074).
// Neither ends in a zero. Worked out once, when a value near an edge first needs them.
struct RangeEdges {
    std::string twoTo1024 = DigitsOfPower(2, 1024);
    std::string fiveTo1074 = DigitsOfPower(5, 1074);
    Scientific Overflow() const { return {twoTo1024, static_cast<std::int64_t>(twoTo1024.size())}; }
    Scientific Tiny() const {
        return {fiveTo1074, static_cast<std::int64_t>(fiveTo1074.size()) - 1074};
    }
};

const RangeEdges& Edges() {
    static const RangeEdges edges;
    return edges;
}

double ToDouble(const ScannedNumber& number) {
    const double sign = number.negative ? -1.0 : 1.0;
    const std::string_view all = number.digits;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string_view::npos) return std::copysign(0.0, sign);
    const std::size_t last = all.find_last_not_of('0');
    const Scientific value{all.substr(first, last - first + 1),
                           static_cast<std::int64_t>(number.integerDigits) -
                               static_cast<std::int64_t>(first) + number.exponent};

    // The range rules are decided on the exact decimal, not on a rounded value: from_chars rounds
    // (2^-1075, 2^-1074) up to 2^-1074 and fails without a value on [DBL_MAX + half an ulp, inf).
    // Only a value that reads 0.d... x 10^309 or more, or 10^-323 or less, can lie beyond an edge
    // (2^1024 is 0.179... x 10^309, 2^-1074 is 0.494... x 10^-323); the edges' digits, worked out
    // on first use, are spared for every ordinary rate.
    if (value.exponent >= 309 || value.exponent <= -323) {
        const RangeEdges& edges = Edges();
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (Compare(value, edges.Overflow()) >= 0) return std::copysign(kInfinity, sign);
        if (Compare(value, edges.Tiny()) < 0) return std::copysign(0.0, sign);
    }

    // Within the range the value is rounded to nearest, ties to even, by from_chars, which is
    // correctly rounded for any number of digits and knows no locale. The text is d1.d2...dn
    // e(E-1).
    std::string text;
    text.reserve(value.digits.size() + 24);
    text += value.digits.front();
    if (value.digits.size() > 1) text.append(".").append(value.digits.substr(1));
    text.append("e").append(std::to_string(value.exponent - 1));
    double magnitude = 0;
    const std::from_chars_result result =
        std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Only the band from DBL_MAX plus half its last place up to 2^1024 is out of range here, the
    // values that rounding to nearest would make infinite; the range rules keep them at DBL_MAX.
    if (result.ec == std::errc::result_out_of_range) magnitude = DBL_MAX;
    return std::copysign(magnitude, sign);
}

}  // namespace

std::optional<double> ReadRate(std::istream& bytes) {
    const std::istream::sentry ready(bytes, /*noskipws=*/true);
    if (!ready) return std::nullopt;
    TextModeBytes in(*bytes.rdbuf());
    std::optional<ScannedNumber> number;
    std::error_code unread;
    try {
        unread = in.Start();
        if (!unread) {
            number = Scan(in);
            // A number cut short by the limit might have gone on: it is no number.
            if (in.OverLimit()) number.reset();
        }
    } catch (...) {
        // As the stream's own extractors do: a buffer that fails to read (libstdc++'s filebuf
        // throws for a directory or an I/O error) sets badbit, which throws if the stream asks.
        bytes.setstate(std::ios_base::badbit);
        return std::nullopt;
    }
    if (unread) {
        bytes.setstate(std::ios_base::failbit);
        throw std::system_error(unread);
    }
    // A magnitude of 2^1024 or more would be an infinite rate, which no price can be taken at:
    // such a file reads as no rate, as one that holds no number does.
    std::optional<double> rate;
    if (number) {
        const double value = ToDouble(*number);
        if (std::isfinite(value)) rate = value;
    }
    std::ios_base::iostate state =
        in.ReachedEndOfFile() ? std::ios_base::eofbit : std::ios_base::goodbit;
    if (!rate) state |= std::ios_base::failbit;
    bytes.setstate(state);
    return rate;
}

std::string FormatRate(double rate) {
    // to_chars without a precision gives the shortest text that from_chars (and so ReadRate, which
    // rounds as it does within the range) reads back as the same double; with chars_format::general
    // it takes the form printf's "%g" would, exponent form from 10^6 on and below 10^-4. The
    // longest result, "-1.7976931348623157e+308", takes 24 bytes.
    std::array<char, 32> buffer{};
    std::string_view number;
    if (std::isnan(rate)) {
        number = "0";
    } else if (std::isinf(rate)) {
        // 10^999 is beyond 2^1024 by any reading, so it reads back as no rate, never as a number.
        number = rate < 0 ? "-1e+999" : "1e+999";
    } else {
        const std::to_chars_result result = std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), rate, std::chars_format::general);
        number =
            std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    }
    std::string text;
    text.reserve(number.size() + 2);
    text.append(number).append("\r\n");
    return text;
}

namespace {

class RateTextErrors : public std::error_category {
  public:
    const char* name() const noexcept override { return "rate text"; }
    std::string message(int condition) const override {
        switch (static_cast<RateTextError>(condition)) {
            case RateTextError::Utf32:
                return "the file is written in UTF-32, which is not read";
            case RateTextError::DoubledMark:
                return "the file starts with the same byte order mark twice";
        }
        return "Unknown rate text error";
    }
};

}  // namespace

const std::error_category& RateTextErrorCategory() noexcept {
    static const RateTextErrors category;
    return category;
}

std::error_code make_error_code(RateTextError error) noexcept {
    return {static_cast<int>(error), RateTextErrorCategory()};
}

}  // namespace corvalin
