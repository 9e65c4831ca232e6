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
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Calculator.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "Quendallib.h"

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
// the price, the subtotal and the VAT. The outer runs after a filter find every text in place.
constexpr int kMostWrites = 4;

// A failure the report receives must be one of the program's own, with the message it promises.
// what() is a C string: when a box holds a NUL, a conversion failure's message ends there.
void CheckReported(const std::exception& failure, bool textsHoldNul) {
    const std::string_view message = failure.what();
    if (dynamic_cast<const corvalin::EConvertError*>(&failure) != nullptr) {
        constexpr std::string_view kTail = "' is not a valid floating point value";
        Require(message.starts_with('\'') && (textsHoldNul || message.size() > kTail.size()) &&
                    (textsHoldNul || message.ends_with(kTail)),
                "a conversion failure carries its message", message);
    } else if (dynamic_cast<const corvalin::EMathError*>(&failure) != nullptr) {
        Require(message == "Floating point division by zero" ||
                    message == "Invalid floating point operation" ||
                    message == "Floating point overflow",
                "a floating-point fault carries its message", message);
    } else {
        Broken("only the program's own failures are reported",
               std::string(typeid(failure).name()) + ": " + std::string(message));
    }
}

class Session {
  public:
    Session()
        : calculator_([this](const std::exception& failure) {
              CheckReported(failure, TextsHoldNul());
              if (switchInReport_) {
                  switchInReport_ = false;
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
                Event([&] { calculator_.VatRateBoxKeyRelease(); });
                break;
            case 'C': {
                const auto item = text.empty() ? 0u : static_cast<unsigned char>(text[0]) % 10u;
                Event([&] { calculator_.ChooseQtyItem(std::to_string(item + 1)); });
                break;
            }
            case 'S':
                SwitchSeparator();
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

    bool TextsHoldNul() const {
        for (std::size_t box = 0; box < corvalin::kBoxCount; ++box)
            if (calculator_.Text(static_cast<Box>(box)).find('\0') != std::string::npos)
                return true;
        return false;
    }

    // One event from the event loop: nothing may escape it, and its chain must settle shallow.
    template <class Deliver>
    void Event(Deliver deliver) {
        calculator_.ResetDeepestNesting();
        writes_ = 0;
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
        Require(writes_ <= kMostWrites, "a chain settles after one pass each way",
                std::to_string(writes_));
    }

    void Edit(Box box, std::string text) {
        const std::string typed = text;
        // The filter runs first thing in the event, before any report could switch the separator.
        const char separator = calculator_.DecimalSeparator();
        Event([&] { calculator_.UserEdit(box, std::move(text)); });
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
            if (box == Box::VatRate) Event([&] { calculator_.VatRateBoxKeyRelease(); });
        }
    }

    Calculator calculator_;
    int writes_ = 0;
    bool switchInReport_ = false;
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
