#include "BoxBinding.h"

#include <utility>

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
    RunGuarded([&] { calculator_.UserEdit(box, std::move(text)); }, report_);
}

void BoxBinding::ChooseQtyItem(std::string item) {
    RunGuarded([&] { calculator_.ChooseQtyItem(std::move(item)); }, report_);
}

void BoxBinding::KeyPressed(int key, bool autoRepeat, bool reportOpen) {
    rateBoxKeys_.Pressed(key, autoRepeat, reportOpen);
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
