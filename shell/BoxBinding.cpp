#include "BoxBinding.h"

#include <exception>
#include <utility>

#include "PastedAmount.h"

namespace corvalin {

namespace {

std::size_t Index(Box box) {
    return static_cast<std::size_t>(box);
}

}  // namespace

BoxBinding::BoxBinding(Calculator& calculator, Report report)
    : calculator_(calculator), report_(std::move(report)) {
    calculator_.SetBoxWritten([this](Box box, const std::string& text) { Show(box, text); });
}

void BoxBinding::Attach(Box box, BoxView& view) {
    views_[Index(box)] = &view;
    Show(box, calculator_.Text(box));
}

void BoxBinding::UserEdit(Box box, std::string text) {
    if (showing_ == box) return;
    RunEdit(box, std::move(text));
}

void BoxBinding::RunEdit(Box box, std::string text) {
    RunGuarded([&] { calculator_.UserEdit(box, std::move(text)); }, report_);
    if (box == Box::VatRate && !rateBoxKeys_.KeyHeld()) {
        RunGuarded([this] { calculator_.VatRateBoxKeyRelease(); }, report_);
    }
    if (userEdited_) RunGuarded([&] { userEdited_(box); }, report_);
}

bool BoxBinding::Arrive(Box box, std::string_view before, std::string_view arrived,
                        std::string_view after) {
    std::string amount;
    try {
        amount = ReadPastedAmount(arrived, calculator_.DecimalSeparator());
    } catch (const std::exception& failure) {
        report_(failure);
        return false;
    }
    std::string text;
    text.reserve(before.size() + amount.size() + after.size());
    text.append(before).append(amount).append(after);
    if (BoxView* const view = views_[Index(box)]; view != nullptr) {
        struct Showing {
            std::optional<Box>& showing;
            ~Showing() { showing.reset(); }
        } const during{showing_ = box};
        view->ShowEdited(text, before.size() + amount.size());
    }
    RunEdit(box, std::move(text));
    return true;
}

void BoxBinding::ChooseQtyItem(std::string item) {
    RunGuarded([&] { calculator_.ChooseQtyItem(std::move(item)); }, report_);
}

void BoxBinding::KeyPressed(int key, bool autoRepeat, bool reportOpen, bool inRateBox) {
    rateBoxKeys_.Pressed(key, autoRepeat, reportOpen, inRateBox);
}

void BoxBinding::KeyReleasedElsewhere(int key, bool autoRepeat) {
    rateBoxKeys_.ReleasedElsewhere(key, autoRepeat);
}

void BoxBinding::KeyboardLost() {
    rateBoxKeys_.KeyboardLost();
}

void BoxBinding::KeyReleasedInRateBox(int key, bool autoRepeat) {
    if (!rateBoxKeys_.Released(key, autoRepeat)) return;
    RunGuarded([this] { calculator_.VatRateBoxKeyRelease(); }, report_);
}

void BoxBinding::Show(Box box, const std::string& text) {
    BoxView* const view = views_[Index(box)];
    if (view == nullptr || view->Text() == text) return;
    // The calculator announces a write before it runs the box's handler, so no other write can
    // come while a control shows this one.
    struct Showing {
        std::optional<Box>& showing;
        ~Showing() { showing.reset(); }
    } const during{showing_ = box};
    view->ShowText(text);
}

}  // namespace corvalin
