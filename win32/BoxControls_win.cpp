/*
 * Connects the calculator's boxes to the BoxBinding through one EditBoxView for each attached box.
 * The binding reads and writes a box through its view, while the control's handlers send edits,
 * pastes, typed characters and focus changes the other way. Key presses come separately, from a
 * hook on the thread's message queue, and the rate box's releases from the box itself. The
 * handlers refer to this object and its views without owning them, so both must outlive their use.
 */
#include "BoxControls_win.h"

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
    if (keyWatcher == this) keyWatcher = nullptr;
}

EditBoxView& BoxControls::Attach(Box box, HWND textWindow, HWND field, bool readOnly) {
    auto& view = views_[static_cast<std::size_t>(box)];
    // The view is on the heap, so the reference returned, which the handlers keep, stays good
    // until the same box is attached again: that would destroy the view they use.
    view = std::make_unique<EditBoxView>(textWindow, field, tips_, readOnly);
    binding_.Attach(box, *view);
    return *view;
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

void BoxControls::BindEdit(Box box, EditCtrl& edit) {
    EditBoxView& view = Attach(box, edit.Handle(), edit.Handle(), edit.readOnly);
    edit.onChange = [this, box, &edit, &view] {
        view.UpdateTip();
        binding_.UserEdit(box, Narrow(WindowText(edit.Handle())));
    };
    edit.onKillFocus = [this, box] { binding_.BoxLeft(box); };
    edit.onSetFocus = [this, box] { binding_.BoxEntered(box); };
    if (edit.readOnly) return;
    // Paste gives false, with nothing sent to the binding, when the clipboard holds no text or
    // cannot be opened.
    edit.onPaste = [this, box, &view] { return view.Paste(binding_, box); };
    edit.typing = TypingInto(box);
}

void BoxControls::BindQtyCombo(DropDownCtrl& combo) {
    const HWND field = combo.EditHandle();
    // The text is written through the drop-down, but read and selected in the edit field inside
    // it, so the view needs both handles.
    EditBoxView& view = Attach(Box::Qty, combo.Handle(), field, false);
    combo.onEditChange = [this, field, &view] {
        view.UpdateTip();
        binding_.UserEdit(Box::Qty, Narrow(WindowText(field)));
    };
    combo.onItemChosen = [this](std::wstring item) { binding_.ChooseQtyItem(Narrow(item)); };
    combo.onKillFocus = [this] { binding_.BoxLeft(Box::Qty); };
    combo.onSetFocus = [this] { binding_.BoxEntered(Box::Qty); };
    combo.onPaste = [this, &view] { return view.Paste(binding_, Box::Qty); };
    combo.typing = TypingInto(Box::Qty);
}

void BoxControls::BindRateKeys(EditCtrl& rateBox) {
    rateBox_ = rateBox.Handle();
    rateBox.onKeyUp = [this](WPARAM key) {
        binding_.KeyReleasedInRateBox(static_cast<int>(key), false);
    };
    keyWatcher = this;
    // The thread id limits the hook to this thread's messages. If it cannot be installed, the
    // handle is null and the destructor has nothing to remove.
    keyPresses_ = SetWindowsHookExW(WH_GETMESSAGE, SeeKeyPress, nullptr, GetCurrentThreadId());
}

void BoxControls::Relaid() {
    for (const auto& view : views_) {
        if (!view) continue;
        view->ShowWholeFromStart();
        view->UpdateTip();
    }
}

LRESULT CALLBACK BoxControls::SeeKeyPress(int code, WPARAM wParam, LPARAM lParam) {
    // Every press the program takes from its queue, in any of its windows, a report's among them.
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    // A message can be peeked at, left in the queue and met again, so only its removal counts;
    // otherwise one press could be reported twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && keyWatcher != nullptr) {
        const auto key = static_cast<int>(message->wParam);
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
