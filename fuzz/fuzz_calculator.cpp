// The calculator driven by any sequence of user events, as the window would deliver them.
//
// The input is a script, one event a line: the first byte names the event, the rest of the line
// (at most 40 bytes, so the filter's 30-character window is crossed) is its text.
//   P T Q R text   the user's edit of the price, total, quantity or rate box to that whole text
//   p t q r text   the text typed into that box key by key, each key one edit of the text as it
//                  then stands ('\b' deletes the last character); in the rate box each key is
//                  also released
//   K              a key released in the rate box
//   C byte         the choice of a quantity list item, "1" to "10"
//   S              the user's decimal separator switched between '.' and ','
//   M              the same switch, but while the next failure's report is open: the report's own
//                  event loop delivers a change of the user's settings in the middle of a chain
// Any other first byte stands for one of these, so that every input is a script.
//
// After each event the boxes must hold exactly the figures their inputs give, worked out here on
// their own (the price and quantity for an event on the price side, the total and quantity for a
// typed total), and each report must be a failure those inputs make possible. A price that a total
// wrote counts at the value it was worked back to, for as long as the box shows it as written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Calculator.h"
#include "ConversionFailure.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "NumberToText.h"
#include "Quendallib.h"
#include "ReadingReference.h"
#include "TextToNumber.h"

namespace {

using corvalin::Box;
using corvalin::Calculator;
using corvalin::FilterNumericInput;
using corvalin::fuzz::Broken;
using corvalin::fuzz::Require;

constexpr std::size_t kMaxEvents = 64;
constexpr std::size_t kMaxTextLength = 40;
constexpr std::string_view kEvents = "PTQRptqrKCSM";

// The deepest chain of one event. The user's edit of the price runs its handler (1); when the
// filter changes the text, the write runs that handler again (2), and its recalculation writes the
// total, whose handler runs (3) and only filters: the total's text, as NumberToText writes it, is
// already a fixed point of the filter, and no work back runs unless the total is the box being
// edited. The edit of the total goes as deep the other way: its handler (1), again after its
// filter (2), the work back writes the price (3), whose filter finds nothing to change and whose
// recalculation leaves the total alone. The quantity and a key release reach (2) at most, the
// rate box (2) through its filter.
constexpr int kDeepestChain = 3;

// The most writes that change a box in one event: the edit of the price writes its filtered text,
// then the subtotal, the VAT and the total; the edit of the total writes its filtered text, then
// the price, the subtotal and the VAT. The outer runs after a filter find every text in place, or
// (when the nested run failed) the same figures emptied. Only a switch of the separator while the
// nested run's report is open lets the outer run read the texts otherwise: then the nested run
// may have emptied three figures and the outer one fill them again.
constexpr int kMostWrites = 4;
constexpr int kMostWritesAcrossASwitch = 7;

// What a pass can give, worked out from the texts on screen: the figures it writes, in order,
// and the failure that stops it, if any (its report's message).
struct Outcome {
    std::vector<std::string> figures;
    double workedBackPrice = 0;  // the work back's figure, before it is written as text
    std::optional<std::string> failure;
    bool ran = false;  // false when an input holds no number yet: empty, or a sign alone
};

constexpr std::string_view kOverflow = "Floating point overflow";
constexpr std::string_view kZeroDivide = "Floating point division by zero";
constexpr std::string_view kInvalid = "Invalid floating point operation";

// A box text read as a number; the conversion itself is checked by its own fuzz target.
std::optional<double> Read(const std::string& text, char separator, Outcome& outcome) {
    try {
        return corvalin::TextToNumber(text, separator);
    } catch (const std::exception& failure) {
        outcome.failure = failure.what();
        return std::nullopt;
    }
}

// The extended-precision steps of the calculation, with long double (64-bit mantissa) standing in
// for the program's own arithmetic; a step's result is rounded to double where it is handed on.
constexpr long double kHundredth = 0.01L;

bool StoredOrFault(long double value, double& stored, Outcome& outcome) {
    stored = static_cast<double>(value);
    if (std::isinf(stored)) outcome.failure = kOverflow;
    return !outcome.failure;
}

// `rate` is none where the rate box holds no number: then there is no VAT and no total. `held` is
// the price's value where a total wrote its text, none where the text is read.
Outcome FromPrice(const std::string& price, std::optional<double> held, const std::string& quantity,
                  std::optional<double> rate, char separator) {
    Outcome o;
    if (corvalin::HoldsNoNumberYet(price) || corvalin::HoldsNoNumberYet(quantity)) return o;
    o.ran = true;
    const std::optional<double> q = Read(quantity, separator, o);
    if (!q) return o;
    const std::optional<double> p = held ? held : Read(price, separator, o);
    if (!p) return o;
    double subTotal = 0;
    if (!StoredOrFault(static_cast<long double>(*p) * *q, subTotal, o)) return o;
    o.figures.push_back(corvalin::NumberToText(subTotal, separator));
    if (!rate) return o;
    const long double fraction = static_cast<long double>(*rate) * kHundredth;
    double figure = 0;
    if (!StoredOrFault(subTotal * fraction, figure, o)) return o;
    o.figures.push_back(corvalin::NumberToText(figure, separator));
    if (!StoredOrFault(subTotal * (fraction + 1), figure, o)) return o;
    o.figures.push_back(corvalin::NumberToText(figure, separator));
    return o;
}

Outcome WorkBack(const std::string& total, const std::string& quantity,
                 std::optional<double> rate, char separator) {
    Outcome o;
    if (corvalin::HoldsNoNumberYet(total) || corvalin::HoldsNoNumberYet(quantity) || !rate)
        return o;
    o.ran = true;
    const std::optional<double> t = Read(total, separator, o);
    if (!t) return o;
    const long double divisor = static_cast<long double>(*rate) * kHundredth + 1;
    if (divisor == 0) {
        o.failure = *t == 0 ? kInvalid : kZeroDivide;
        return o;
    }
    double subTotal = 0;
    if (!StoredOrFault(*t / divisor, subTotal, o)) return o;
    const std::optional<double> q = Read(quantity, separator, o);
    if (!q) return o;
    if (*q == 0) {
        o.failure = subTotal == 0 ? kInvalid : kZeroDivide;
        return o;
    }
    double price = 0;
    if (!StoredOrFault(static_cast<long double>(subTotal) / *q, price, o)) return o;
    o.figures.push_back(corvalin::NumberToText(price, separator));
    o.workedBackPrice = price;
    return o;
}

// A report's message as it reaches the window: what() is a C string, so a conversion failure's
// message ends at a NUL in the quoted text.
std::string AsReported(std::string message) {
    message.resize(std::min(message.size(), message.find('\0')));
    return message;
}

class Session {
  public:
    Session()
        : calculator_([this](const std::exception& failure) {
              CheckReported(failure);
              if (switchInReport_) {
                  switchInReport_ = false;
                  switchedInEvent_ = true;
                  SwitchSeparator();
              }
          }) {
        calculator_.SetBoxWritten([this](Box, const std::string&) { ++writes_; });
    }

    void Play(char event, std::string_view text) {
        switch (event) {
            case 'P':
                Edit(Box::ExVatPrice, std::string(text));
                break;
            case 'T':
                Edit(Box::TotalPrice, std::string(text));
                break;
            case 'Q':
                Edit(Box::Qty, std::string(text));
                break;
            case 'R':
                Edit(Box::VatRate, std::string(text));
                break;
            case 'p':
                Type(Box::ExVatPrice, text);
                break;
            case 't':
                Type(Box::TotalPrice, text);
                break;
            case 'q':
                Type(Box::Qty, text);
                break;
            case 'r':
                Type(Box::VatRate, text);
                break;
            case 'K':
                Release();
                break;
            case 'C': {
                const auto item = text.empty() ? 0u : static_cast<unsigned char>(text[0]) % 10u;
                Event(Box::Qty, [&] { calculator_.ChooseQtyItem(std::to_string(item + 1)); });
                break;
            }
            case 'S':
                SwitchSeparator();
                figuresCurrent_ = false;  // the same texts read otherwise now
                break;
            case 'M':
                switchInReport_ = true;
                break;
            default:
                Broken("an event the script cannot name", std::string(1, event));
        }
    }

  private:
    void SwitchSeparator() {
        calculator_.SetDecimalSeparator(calculator_.DecimalSeparator() == '.' ? ',' : '.');
    }

    const std::string& Text(Box box) const { return calculator_.Text(box); }

    // A failure must be one the texts on screen make possible: a conversion failure quotes a box's
    // text that is outside the accepted form (or beyond the extended range), and a fault is one
    // that a pass from the price or the work back from the total meets with these texts. After a
    // switch of the separator in the middle of the chain, either separator may have been in use.
    void CheckReported(const std::exception& failure) {
        const std::string message = failure.what();
        reports_.push_back(message);
        const bool convert = dynamic_cast<const corvalin::EConvertError*>(&failure) != nullptr;
        const bool math = dynamic_cast<const corvalin::EMathError*>(&failure) != nullptr;
        if (!convert && !math)
            Broken("only the program's own failures are reported",
                   std::string(typeid(failure).name()) + ": " + message);
        const char now = calculator_.DecimalSeparator();
        const char other = now == '.' ? ',' : '.';
        for (const char separator : {now, other}) {
            if (separator == other && !switchedInEvent_) break;
            if (convert) {
                for (std::size_t box = 0; box < corvalin::kBoxCount; ++box) {
                    const std::string& text = calculator_.Text(static_cast<Box>(box));
                    // Quoted as every refusal quotes: an unfiltered quantity can be long.
                    if (AsReported(corvalin::NotAFloatingPointValue(text)) != message)
                        continue;
                    const auto accepted = corvalin::fuzz::Recognise(text, separator);
                    if (!accepted) return;
                    const auto expected = corvalin::fuzz::ExpectedFor(*accepted);
                    if (expected.outcome == corvalin::fuzz::Outcome::ConvertError ||
                        expected.orConvertError)
                        return;
                }
            } else {
                const std::optional<double> rate = Rate();
                for (const Outcome& o :
                     {FromPrice(Text(Box::ExVatPrice), HeldPrice(separator), Text(Box::Qty), rate,
                                separator),
                      WorkBack(Text(Box::TotalPrice), Text(Box::Qty), rate, separator)})
                    if (o.failure == message) return;
                Outcome reading;
                for (const Box box : {Box::ExVatPrice, Box::Qty, Box::TotalPrice, Box::VatRate})
                    if (Read(Text(box), separator, reading); reading.failure == message) return;
            }
        }
        Broken("a report only of a failure the texts on screen make possible", message);
    }

    // One event from the event loop: nothing may escape it, its chain must settle shallow, and
    // afterwards the boxes hold the figures of their inputs.
    template <class Deliver>
    void Event(Box source, Deliver deliver) {
        calculator_.ResetDeepestNesting();
        writes_ = 0;
        reports_.clear();
        switchedInEvent_ = false;
        const std::string priceBefore = Text(Box::ExVatPrice);
        try {
            deliver();
        } catch (const std::exception& failure) {
            Broken("no exception escapes a user event", failure.what());
        } catch (...) {
            Broken("no exception escapes a user event", "(not a std::exception)");
        }
        Require(calculator_.DeepestNesting() <= kDeepestChain,
                "a chain nests at most three handlers deep",
                std::to_string(calculator_.DeepestNesting()));
        Require(writes_ <= (switchedInEvent_ ? kMostWritesAcrossASwitch : kMostWrites),
                "a chain settles after one pass each way", std::to_string(writes_));
        if (switchedInEvent_) {
            figuresCurrent_ = false;
            // Which separator a work back wrote its price with is not known here.
            if (source == Box::TotalPrice) heldKnown_ = false;
            return;
        }
        switch (source) {
            case Box::ExVatPrice:
            case Box::Qty:
                CheckFiguresFromPrice(true, true);
                break;
            case Box::VatRate:
                // An edit of the rate takes the rate only; a key release recalculates with it.
                if (!releasing_) {
                    figuresCurrent_ = false;
                    Require(reports_.size() <= 2, "an edit of the rate reports at most twice");
                } else {
                    CheckFiguresFromPrice(true, true);
                }
                break;
            case Box::TotalPrice:
                CheckFiguresFromTotal(priceBefore);
                break;
            default:
                break;
        }
    }

    // The value the price is read at: the one it was worked back to, while the box shows the text
    // written then, with the separator it was written with.
    std::optional<double> HeldPrice(char separator) const {
        if (held_ && held_->text == Text(Box::ExVatPrice) && held_->separator == separator)
            return held_->value;
        return std::nullopt;
    }

    // The rate the figures are worked with: none while the rate box holds no number.
    std::optional<double> Rate() const {
        if (corvalin::HoldsNoNumberYet(Text(Box::VatRate))) return std::nullopt;
        return calculator_.VatRate();
    }

    std::string Figures() const {
        std::string all;
        for (std::size_t box = 0; box < corvalin::kBoxCount; ++box)
            all += "[" + calculator_.Text(static_cast<Box>(box)) + "] ";
        return all;
    }

    // The pass from the price shows exactly the figures it could produce and empties the rest;
    // when it fails, that failure, and only that, is reported. Where no pass ran in this event
    // (a total worked back to the price already shown), a figure may still be empty, as at start.
    void CheckFiguresFromPrice(bool passRan, bool withTotal) {
        if (!heldKnown_) {
            figuresCurrent_ = false;
            return;
        }
        const char separator = calculator_.DecimalSeparator();
        const Outcome o = FromPrice(Text(Box::ExVatPrice), HeldPrice(separator), Text(Box::Qty),
                                    Rate(), separator);
        const Box boxes[] = {Box::SubTotal, Box::Vat, Box::TotalPrice};
        for (std::size_t k = 0; k < (withTotal ? 3u : 2u); ++k)
            Require((!passRan && Text(boxes[k]).empty()) ||
                        Text(boxes[k]) == (k < o.figures.size() ? o.figures[k] : std::string()),
                    "each figure is the one its inputs give, or empty where none can be given",
                    Figures());
        figuresCurrent_ = true;
        if (!withTotal) return;
        for (const std::string& reported : reports_)
            Require(o.failure && reported == AsReported(*o.failure),
                    "a pass from the price reports its own failure only", reported);
        Require(!o.failure || !reports_.empty(), "a failing pass from the price is reported",
                o.failure.value_or(""));
    }

    // A typed total works the price back, or empties the price side where it can't; the subtotal
    // and VAT then follow the price shown.
    void CheckFiguresFromTotal(const std::string& priceBefore) {
        const Outcome o = WorkBack(Text(Box::TotalPrice), Text(Box::Qty), Rate(),
                                   calculator_.DecimalSeparator());
        heldKnown_ = true;
        if (o.figures.empty()) {
            held_.reset();  // the price box is emptied: no text to hold a value for
            for (const Box box : {Box::ExVatPrice, Box::SubTotal, Box::Vat})
                Require(Text(box).empty(),
                        "a total that can't be worked back leaves the price side empty", Figures());
            Require(!o.failure || !reports_.empty(), "a failing work back is reported",
                    o.failure.value_or(""));
            return;
        }
        Require(Text(Box::ExVatPrice) == o.figures[0], "the price is the one worked back",
                Figures() + " instead of " + o.figures[0]);
        // The total is the input here: the nested pass leaves it as typed. A price already in place
        // is not written again, and keeps the value its figures were worked from.
        if (Text(Box::ExVatPrice) != priceBefore) {
            held_ = Held{o.workedBackPrice, o.figures[0], calculator_.DecimalSeparator()};
            CheckFiguresFromPrice(true, false);
        } else if (figuresCurrent_) {
            CheckFiguresFromPrice(false, false);
        }
    }

    void Edit(Box box, std::string text) {
        // The user's own price is read as typed, whatever a total wrote there before.
        if (box == Box::ExVatPrice) {
            held_.reset();
            heldKnown_ = true;
        }
        const std::string typed = text;
        // The filter runs first thing in the event, before any report could switch the separator.
        const char separator = calculator_.DecimalSeparator();
        Event(box, [&] { calculator_.UserEdit(box, std::move(text)); });
        // A typed price or total stands as typed: only its own filter may change it.
        if (box == Box::ExVatPrice || box == Box::TotalPrice)
            Require(calculator_.Text(box) == FilterNumericInput(typed, separator),
                    "the edited box holds what the filter kept of the typed text",
                    typed + " -> " + calculator_.Text(box));
    }

    void Type(Box box, std::string_view keys) {
        for (const char key : keys) {
            std::string text = calculator_.Text(box);
            if (key == '\b') {
                if (!text.empty()) text.pop_back();
            } else {
                text += key;
            }
            Edit(box, std::move(text));
            if (box == Box::VatRate) Release();
        }
    }

    void Release() {
        releasing_ = true;
        Event(Box::VatRate, [&] { calculator_.VatRateBoxKeyRelease(); });
        releasing_ = false;
    }

    Calculator calculator_;
    int writes_ = 0;
    bool switchInReport_ = false;
    bool switchedInEvent_ = false;
    bool releasing_ = false;
    // Whether the subtotal and VAT are of the rate and separator now in force: a rate pasted
    // without a key release, or a switch of the separator, takes effect at the next pass.
    bool figuresCurrent_ = true;
    std::vector<std::string> reports_;
    struct Held {
        double value;
        std::string text;
        char separator;
    };
    std::optional<Held> held_;  // the price a typed total wrote, at its worked-back value
    bool heldKnown_ = true;     // false after a switch of the separator inside a typed total
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    Session session;
    for (std::size_t events = 0; !script.empty() && events < kMaxEvents; ++events) {
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (line.empty()) continue;
        const char named = line[0];
        const char event = kEvents.find(named) != std::string_view::npos
                               ? named
                               : kEvents[static_cast<unsigned char>(named) % kEvents.size()];
        session.Play(event, line.substr(1, kMaxTextLength));
    }
    return 0;
}
