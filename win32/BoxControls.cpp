/*
 * Joins the calculator's boxes to the BoxBinding in both directions. Each bound control is handed
 * to the binding as the view it writes to, and the control's handlers pass edits, pastes, typed
 * characters and focus changes back as UTF-8. Key presses take a second path, a message hook that
 * sees them before the window they are meant for. The handlers hold a plain pointer to this
 * object, so it must outlive their use.
 */
#include "BoxControls.h"

#include <utility>

#include "ErrorReport_win.h"
#include "Text_win.h"

namespace corvalin {

namespace {

// The boxes whose keys are being watched for the rate box; one main window per program.
BoxControls* keyWatcher = nullptr;

}  // namespace

BoxControls::BoxControls(BoxBinding& binding, HWND window) : binding_(binding) {
    tips_.SetParent(window);
    hints_.SetParent(window);
}

BoxControls::~BoxControls() {
    if (keyPresses_ != nullptr) UnhookWindowsHookEx(keyPresses_);
    // A BoxControls bound since may have taken the keys over, and its registration must stay.
    if (keyWatcher == this) keyWatcher = nullptr;
}

KeyFilter BoxControls::TypingInto(Box box) {
    KeyFilter typing;
    typing.onTyped = [this, box](std::wstring_view typed, bool keypadDecimal) {
        const BoxBinding::TypedKey key = binding_.KeyTyped(box, Narrow(typed), keypadDecimal);
        return TypedText{Wide(key.text), Wide(key.hint)};
    };
    typing.hints = &hints_;
    return typing;
}

void BoxControls::Bind(Box box, BoxCtrl& control) {
    boxes_[static_cast<std::size_t>(box)] = &control;
    // Set before Attach, so that a text the binding writes from then on can have its tooltip:
    // UpdateTip does nothing while tips is null.
    control.tips = &tips_;
    binding_.Attach(box, control);
    control.onEdited = [this, box](std::string text) { binding_.UserEdit(box, std::move(text)); };
    control.onKillFocus = [this, box] { binding_.BoxLeft(box); };
    control.onSetFocus = [this, box] { binding_.BoxEntered(box); };
    // Without onPaste, the control's Pasted returns false and leaves a paste to the edit control
    // itself.
    if (control.readOnly) return;
    control.onPaste = [this, box](std::string arrived) {
        binding_.ArriveAtSelection(box, arrived, ArrivalFrom::Clipboard);
    };
    control.typing = TypingInto(box);
}

void BoxControls::BindQtyCombo(DropDownCtrl& combo) {
    Bind(Box::Qty, combo);
    combo.onItemChosen = [this](std::wstring item) { binding_.ChooseQtyItem(Narrow(item)); };
    // The step is 1 for the Down key and -1 for Up, and comes only while the list is closed.
    combo.onStep = [this](int step) { binding_.StepQty(step); };
    combo.onWheel = [this](bool away, bool focused) { binding_.QtyWheel(away, focused); };
}

void BoxControls::BindRateKeys(EditCtrl& rateBox) {
    rateBox_ = rateBox.Handle();
    rateBox.onKeyUp = [this](WPARAM key) {
        binding_.KeyReleasedInRateBox(static_cast<int>(key), false);
    };
    keyWatcher = this;
    keyPresses_ = SetWindowsHookExW(WH_GETMESSAGE, SeeKeyPress, nullptr, GetCurrentThreadId());
}

void BoxControls::Relaid() {
    for (BoxCtrl* const box : boxes_) {
        if (box != nullptr) box->Relaid();
    }
}

LRESULT CALLBACK BoxControls::SeeKeyPress(int code, WPARAM wParam, LPARAM lParam) {
    // Every press the program takes from its queue, in any of its windows, a report's among them.
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && keyWatcher != nullptr) {
        const auto key = static_cast<int>(message->wParam);
        // Bit 30 is set when the key was already down: a held key gives false at its first press
        // and true at each repeat.
        const bool repeat = (message->lParam & (1 << 30)) != 0;
        if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
            keyWatcher->binding_.KeyPressed(key, repeat, ReportIsOpen(),
                                            message->hwnd == keyWatcher->rateBox_);
        } else if ((message->message == WM_KEYUP || message->message == WM_SYSKEYUP) &&
                   message->hwnd != keyWatcher->rateBox_) {
            // The rate box's own releases come from the box itself, after it has handled them.
            keyWatcher->binding_.KeyReleasedElsewhere(key, false);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace corvalin
