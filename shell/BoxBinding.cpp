#include "BoxBinding.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Catalogue.h"
#include "ConversionFailure.h"
#include "Errors.h"
#include "PastedAmount.h"
#include "QtyList.h"
#include "Quendallib.h"
#include "TypedMark.h"

namespace corvalin {

namespace {

std::size_t Index(Box box) {
    return static_cast<std::size_t>(box);
}

// Whether a byte of UTF-8 starts a character (the bytes that continue one are 10xxxxxx).
bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
}

// Reports an arrival that is no amount: a paste or a drop in plain words, as a warning; an entry
// as if typed, with the calculator's own words.
void ReportRefusal(const Report& report, std::string_view arrived, ArrivalFrom from,
                   const EConvertError& failure) {
    switch (from) {
        case ArrivalFrom::Clipboard:
            report(ENoSingleAmount(Translatable("The clipboard holds no single amount: %1."),
                                   {{QuotedStart(arrived)}}));
            return;
        case ArrivalFrom::Drop:
            report(ENoSingleAmount(Translatable("The dropped text holds no single amount: %1."),
                                   {{QuotedStart(arrived)}}));
            return;
        case ArrivalFrom::Entry:
            break;
    }
    report(failure);
}

std::size_t CharactersIn(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += StartsCharacter(byte) ? 1u : 0u;
    return count;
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

void BoxBinding::BoxLeft(Box box) {
    if (std::exchange(shownAsTyped_[Index(box)], false)) Show(box, calculator_.Text(box));
    if (left_) RunGuarded([&] { left_(box); }, report_);
}

void BoxBinding::SelectAll(Box box) {
    if (BoxView* const view = views_[Index(box)]; view != nullptr) view->SelectAll();
}

void BoxBinding::BoxEntered(Box box) {
    for (std::size_t i = 0; i < kBoxCount; ++i) {
        if (views_[i] != nullptr && i != Index(box)) views_[i]->ShowFromStart();
    }
}

void BoxBinding::UserEdit(Box box, std::string text) {
    if (showing_ == box) return;
    RunEdit(box, std::move(text));
}

void BoxBinding::RunEdit(Box box, std::string text) {
    // A text holding the other mark goes in as the amount it reads as; the box shows that amount
    // once it is left (BoxLeft).
    if (std::optional<std::string> amount = TypedAmount(text, calculator_.DecimalSeparator())) {
        text = std::move(*amount);
        shownAsTyped_[Index(box)] = true;
    }
    RunGuarded([&] { calculator_.UserEdit(box, std::move(text)); }, report_);
    if (box == Box::Qty) FollowQtyList();
    if (box == Box::VatRate && !rateBoxKeys_.KeyHeld()) {
        RunGuarded([this] { calculator_.VatRateBoxKeyRelease(); }, report_);
    }
    if (userEdited_) RunGuarded([&] { userEdited_(box); }, report_);
}

bool BoxBinding::Arrive(Box box, std::string_view before, std::string_view arrived,
                        std::string_view after, ArrivalFrom from) {
    // An empty clipboard pastes nothing, and says nothing: the user has copied no amount yet.
    if (arrived.empty()) return false;
    std::string amount;
    try {
        amount = ReadPastedAmount(arrived, calculator_.DecimalSeparator());
    } catch (const EConvertError& failure) {
        ReportRefusal(report_, arrived, from, failure);
        return false;
    } catch (const std::exception& failure) {
        report_(failure);
        return false;
    }
    std::string text;
    text.reserve(before.size() + amount.size() + after.size());
    text.append(before).append(amount).append(after);
    if (FilterNumericInput(text, calculator_.DecimalSeparator()) != text) {
        report_(NotAFloatingPointValueError(text));
        return false;
    }
    ShowEdited(box, text, before.size() + amount.size());
    RunEdit(box, std::move(text));
    return true;
}

bool BoxBinding::Arrive(Box box, std::size_t start, std::size_t end, std::string_view arrived,
                        ArrivalFrom from) {
    const BoxView* const view = views_[Index(box)];
    const std::string text = view != nullptr ? view->Text() : calculator_.Text(box);
    end = std::min(end, text.size());
    start = std::min(start, end);
    if (start == end) {
        start = 0;
        end = text.size();
    }
    const std::string_view whole(text);
    return Arrive(box, whole.substr(0, start), arrived, whole.substr(end), from);
}

bool BoxBinding::ArriveAtSelection(Box box, std::string_view arrived, ArrivalFrom from) {
    const BoxView* const view = views_[Index(box)];
    const BoxView::Selection selected = view != nullptr ? view->Selected() : BoxView::Selection{};
    return Arrive(box, selected.start, selected.end, arrived, from);
}

BoxBinding::TypedKey BoxBinding::KeyTyped(Box box, std::string_view typed,
                                          bool keypadDecimal) const {
    const char separator = calculator_.DecimalSeparator();
    const std::string key = keypadDecimal ? std::string(1, separator) : std::string(typed);
    const BoxView* const view = views_[Index(box)];
    const std::string text = view != nullptr ? view->Text() : calculator_.Text(box);
    const BoxView::Selection selected = view != nullptr ? view->Selected() : BoxView::Selection{};
    const std::size_t end = std::min(selected.end, text.size());
    const std::size_t start = std::min(selected.start, end);
    const std::string edited = text.substr(0, start) + key + text.substr(end);
    if (FilterNumericInput(edited, separator) == edited) return {key, {}};
    // The other mark, or any key after it, types where the text then reads as one amount; the
    // hint still names the locale's mark.
    const bool otherMark = (key == "." || key == ",") && key.front() != separator;
    const std::string hint = otherMark ? SeparatorHint(separator) : std::string();
    if (TypedAmount(edited, separator)) return {key, hint};
    return {std::string(), hint};
}

KeyPressKind KindOfKeyPress(char32_t character, HeldModifiers held) {
    // The C0 and C1 controls and DEL are what Backspace, Enter, Ctrl+letter and Ctrl+Backspace
    // make; they edit, they are not typed.
    const bool control = character < U' ' || (character >= U'\x7F' && character <= U'\x9F');
    if (control) return KeyPressKind::BoxOwn;
    // Ctrl with Alt is AltGr where the system makes it so, and types the key's third character.
    if (held.alt && !held.control) return KeyPressKind::NotTyped;
    if ((held.control && !held.alt) || held.meta) return KeyPressKind::BoxOwn;
    return KeyPressKind::Judged;
}

std::string SeparatorHint(char decimalSeparator) {
    return Filled(Translated("Use \"%1\" for decimals"), {std::string_view(&decimalSeparator, 1)});
}

void BoxBinding::ChooseQtyItem(std::string item) {
    // The quantity the box shows already changes no figure. A list can choose it without the
    // user: Qt's editable combo box takes the item that matches the typed text when the box is
    // left, as when a report of that text takes the keyboard, and the same failure would be
    // reported a second time, from inside the first report.
    if (item != calculator_.Text(Box::Qty)) {
        RunGuarded([&] { calculator_.ChooseQtyItem(std::move(item)); }, report_);
    }
    FollowQtyList();
}

void BoxBinding::AttachQtyList(std::span<const std::string_view> items, QtyListView& list) {
    qtyItems_ = items;
    qtyList_ = &list;
    FollowQtyList();
}

void BoxBinding::StepQty(int step) {
    const std::optional<std::string_view> item =
        SteppedQtyItem(qtyItems_, calculator_.Text(Box::Qty), calculator_.DecimalSeparator(), step);
    if (!item) return;
    // The toolkit's own step would have shown the item: here the binding does, as an edit the
    // user can undo.
    ShowEdited(Box::Qty, std::string(*item), item->size());
    ChooseQtyItem(std::string(*item));
}

void BoxBinding::QtyWheel(bool away, bool boxFocused) {
    if (boxFocused) StepQty(away ? -1 : 1);
}

void BoxBinding::FollowQtyList() {
    if (qtyList_ == nullptr) return;
    const std::string& text = calculator_.Text(Box::Qty);
    const auto named = std::find(qtyItems_.begin(), qtyItems_.end(), text);
    // A text that names no item leaves the current one: a toolkit clears the box to mark none.
    if (named != qtyItems_.end()) {
        qtyList_->MarkCurrentItem(static_cast<std::size_t>(named - qtyItems_.begin()));
    }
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

// While a control shows the binding's text, the change it reports is the binding's own. The
// calculator announces a write before it runs the box's handler, so no other write can come
// meanwhile.
struct BoxBinding::Showing {
    explicit Showing(std::optional<Box>& showing, Box box) : showing_(showing) { showing_ = box; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;
    ~Showing() { showing_.reset(); }

  private:
    std::optional<Box>& showing_;
};

void BoxBinding::ShowEdited(Box box, const std::string& text, std::size_t cursor) {
    BoxView* const view = views_[Index(box)];
    if (view == nullptr) return;
    const Showing during(showing_, box);
    view->ShowEdited(text, cursor);
}

void BoxBinding::Show(Box box, const std::string& text) {
    BoxView* const view = views_[Index(box)];
    if (view == nullptr || view->Text() == text) return;
    const Showing during(showing_, box);
    // A box shows the part of its text around the cursor: a number too long for the box is read
    // from its first digit, as a person reads it, unless the user is typing in it.
    const std::size_t cursor =
        view->Typing() ? CursorAfterFilter(view->Text(), view->Selected().end, text) : 0;
    view->ShowText(text, cursor);
    if (box == Box::Qty) FollowQtyList();
}

std::size_t CursorAfterFilter(std::string_view before, std::size_t cursor, std::string_view shown) {
    const std::size_t fromEnd = CharactersIn(before.substr(std::min(cursor, before.size())));
    const std::size_t characters = CharactersIn(shown);
    std::size_t keep = characters > fromEnd ? characters - fromEnd : 0;
    // The byte where the character number `keep` starts.
    std::size_t at = 0;
    for (; at < shown.size(); ++at) {
        if (!StartsCharacter(shown[at])) continue;
        if (keep == 0) break;
        --keep;
    }
    return at;
}

}  // namespace corvalin
