#include "BoxViews_win.h"

#include <algorithm>

#include "Text_win.h"

namespace corvalin {

EditBoxView::EditBoxView(HWND textWindow, HWND edit, TooltipCtrl& tips, bool readOnly)
    : textWindow_(textWindow), edit_(edit), tips_(tips), readOnly_(readOnly) {}

std::string EditBoxView::Text() const {
    return Narrow(WindowText(edit_));
}

BoxView::Selection EditBoxView::Selected() const {
    const std::wstring text = WindowText(edit_);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
    // The box counts UTF-16 units; the binding, bytes of UTF-8.
    return {Narrow(std::wstring_view(text).substr(0, start)).size(),
            Narrow(std::wstring_view(text).substr(0, end)).size()};
}

bool EditBoxView::Typing() const {
    return GetFocus() == edit_ && !readOnly_;
}

void EditBoxView::ShowText(const std::string& text, std::size_t cursor) {
    SetWindowTextW(textWindow_, Wide(text).c_str());
    const auto at = static_cast<WPARAM>(Wide(std::string_view(text).substr(0, cursor)).size());
    SendMessageW(edit_, EM_SETSEL, at, static_cast<LPARAM>(at));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    UpdateTip();
}

void EditBoxView::ShowEdited(const std::string& text, std::size_t cursor) {
    // Through the control's own editing, which it can undo: the whole text replaced in one step,
    // so that one Ctrl+Z gives back the text as it was before.
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
    const auto at = static_cast<WPARAM>(Wide(std::string_view(text).substr(0, cursor)).size());
    SendMessageW(edit_, EM_SETSEL, at, static_cast<LPARAM>(at));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    UpdateTip();
}

bool EditBoxView::Paste(BoxBinding& binding, Box box) const {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(edit_)) return false;
    std::wstring arrived;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            arrived = text;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    binding.ArriveAtSelection(box, Narrow(arrived));
    return true;
}

void EditBoxView::ShowFromStart() {
    // The cursor at the start scrolls the text back to its first character.
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

void EditBoxView::SelectAll() {
    SendMessageW(edit_, EM_SETSEL, 0, -1);
}

void EditBoxView::ShowWholeFromStart() const {
    // A single-line edit answers with the first character it shows.
    if (SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0) == 0) return;
    if (CutEdgesOf(edit_).Any()) return;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // The cursor at the start scrolls the text back; the selection, put back, is then in view.
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    SendMessageW(edit_, EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

void EditBoxView::UpdateTip() {
    const std::wstring text = WindowText(edit_);
    tips_.SetTip(edit_, CutEdgesOf(edit_).Any() ? text : std::wstring());
}

}  // namespace corvalin
