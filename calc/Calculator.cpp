#include "Calculator.h"

#include <algorithm>
#include <utility>

#include "Extended.h"
#include "NumberToText.h"
#include "Quendallib.h"
#include "TextToNumber.h"

namespace corvalin {

using extended::kHundredth;

Calculator::Calculator(Report report) : report_(std::move(report)) {}

void Calculator::UserEdit(Box box, std::string text) {
    if (box == Box::ExVatPrice) heldPrice_.reset();
    texts_[Index(box)] = std::move(text);
    RunUserEvent(box, HandlerOf(box));
}

void Calculator::ChooseQtyItem(std::string item) {
    texts_[Index(Box::Qty)] = std::move(item);
    RunUserEvent(Box::Qty, &Calculator::QtyComboChange);
}

void Calculator::VatRateBoxKeyRelease() {
    RunUserEvent(Box::VatRate, &Calculator::VatRateBoxKeyUp);
}

void Calculator::RunUserEvent(Box source, Handler handler) {
    // An event that arrives while another runs (a modal report's own loop lets the user type) is
    // its own source; the outer event takes its source back when the inner one is done.
    const std::optional<Box> outer = std::exchange(editedBox_, source);
    RunHandler(handler);
    editedBox_ = outer;
}

void Calculator::Assign(Box box, std::string text) {
    if (pass_ != nullptr) (*pass_)[Index(box)] = true;
    std::string& current = texts_[Index(box)];
    if (current == text) return;
    current = std::move(text);
    if (boxWritten_) boxWritten_(box, current);
    RunHandler(HandlerOf(box));
}

Calculator::Handler Calculator::HandlerOf(Box box) noexcept {
    switch (box) {
        case Box::ExVatPrice:
            return &Calculator::ExVatPriceBoxChange;
        case Box::Qty:
            return &Calculator::QtyComboChange;
        case Box::TotalPrice:
            return &Calculator::TotalPriceBoxChange;
        case Box::VatRate:
            return &Calculator::VatRateBoxChange;
        case Box::SubTotal:
        case Box::Vat:
            break;
    }
    return nullptr;
}

void Calculator::RunHandler(Handler handler) {
    if (handler == nullptr) return;
    ++nesting_;
    deepestNesting_ = std::max(deepestNesting_, nesting_);
    RunGuarded([&] { (this->*handler)(); }, report_);
    --nesting_;
}

void Calculator::Filter(Box box) {
    Assign(box, FilterNumericInput(Text(box), separator_));
}

double Calculator::Number(Box box) const {
    return TextToNumber(Text(box), separator_);
}

// The worked-back price where the box still shows it as written; otherwise the price as typed.
double Calculator::PriceNumber() const {
    if (heldPrice_ && heldPrice_->text == Text(Box::ExVatPrice) &&
        heldPrice_->separator == separator_)
        return heldPrice_->value;
    return Number(Box::ExVatPrice);
}

void Calculator::ExVatPriceBoxChange() {
    Filter(Box::ExVatPrice);
    Produce(&Calculator::RecalculateFromPrice, kPriceFigures);
}

void Calculator::QtyComboChange() {
    Filter(Box::Qty);
    Produce(&Calculator::RecalculateFromPrice, kPriceFigures);
}

void Calculator::TotalPriceBoxChange() {
    Filter(Box::TotalPrice);
    if (editedBox_ == Box::TotalPrice) Produce(&Calculator::WorkBackFromTotal, kWorkBackFigures);
}

void Calculator::VatRateBoxChange() {
    Filter(Box::VatRate);
    TakeRate();
}

void Calculator::VatRateBoxKeyUp() {
    Produce(&Calculator::RecalculateFromPrice, kPriceFigures);
}

// A pass that can't produce its figures, for an empty input or a failing step, empties those it
// has not written, so that no box goes on showing a figure of earlier inputs; on failure this
// happens before the failure travels on to its report, so the report never stands beside stale
// figures. The box the user is editing is an input and keeps its text. Emptying a box runs its
// handler like any write: emptying the price from the work back refills nothing and, the total
// being the box in edit, leaves the total alone.
void Calculator::Produce(Pass pass, const Figures& figures) {
    WrittenBoxes written{};
    WrittenBoxes* const outer = std::exchange(pass_, &written);
    bool produced = false;
    try {
        produced = (this->*pass)();
    } catch (...) {
        pass_ = outer;
        EmptyUnwritten(written, figures);
        throw;
    }
    pass_ = outer;
    if (!produced) EmptyUnwritten(written, figures);
}

void Calculator::EmptyUnwritten(const WrittenBoxes& written, const Figures& figures) {
    for (const Box box : figures)
        if (!written[Index(box)] && editedBox_ != box) Assign(box, std::string());
}

// The rate's hundredth and the factor 1 + rate/100 are formed in extended precision; each amount
// is the extended product of doubles, rounded to double once. The VAT and the total are worked
// from the subtotal's double, not from its box's 15 digits: the subtotal of a worked-back price
// can have more digits than its box shows, and a re-read would drop them. A typed price times a
// quantity of 15 digits or fewer is exact in the double and its text alike.
bool Calculator::RecalculateFromPrice() {
    if (HoldsNoNumberYet(Text(Box::ExVatPrice)) || HoldsNoNumberYet(Text(Box::Qty))) return false;
    using namespace extended;
    const double quantity = Number(Box::Qty);
    const double subTotal = RoundToDouble(Multiply(PriceNumber(), quantity));
    Assign(Box::SubTotal, NumberToText(subTotal, separator_));

    // Without a rate there is no VAT: a VAT and total of the rate the user has just removed would
    // stand beside a rate box that says otherwise.
    if (HoldsNoNumberYet(Text(Box::VatRate))) return false;
    const Extended rate = RateFraction();
    const double vat = RoundToDouble(Multiply(subTotal, rate));
    Assign(Box::Vat, NumberToText(vat, separator_));

    // A total the user is typing stands as typed; it is not even worked out again.
    if (editedBox_ == Box::TotalPrice) return true;
    const double total = RoundToDouble(Multiply(subTotal, Add(rate, 1)));
    Assign(Box::TotalPrice, NumberToText(total, separator_));
    return true;
}

bool Calculator::WorkBackFromTotal() {
    if (HoldsNoNumberYet(Text(Box::TotalPrice)) || HoldsNoNumberYet(Text(Box::Qty)) ||
        HoldsNoNumberYet(Text(Box::VatRate))) {
        return false;
    }
    using namespace extended;
    const double subTotal = RoundToDouble(Divide(Number(Box::TotalPrice), Add(RateFraction(), 1)));
    const double price = RoundToDouble(Divide(subTotal, Number(Box::Qty)));
    // Held before the write, whose nested recalculation already works from it. A text already in
    // place is not written, and keeps the value its figures were worked from.
    std::string text = NumberToText(price, separator_);
    if (text != Text(Box::ExVatPrice)) heldPrice_ = HeldPrice{price, text, separator_};
    Assign(Box::ExVatPrice, std::move(text));
    return true;
}

// The rate's hundredth in extended precision: a rate of -100 gives exactly -1.
Extended Calculator::RateFraction() const {
    return extended::Multiply(vatRate_, kHundredth);
}

void Calculator::TakeRate() {
    if (HoldsNoNumberYet(Text(Box::VatRate))) return;
    vatRate_ = Number(Box::VatRate);
}

}  // namespace corvalin
