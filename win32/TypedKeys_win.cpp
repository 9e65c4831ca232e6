/*
 * Looks at a box's messages before the control does, lets a callback keep, replace or drop each
 * typed character, and shows a balloon tooltip when the callback returns a hint. A key press notes
 * whether it was the keypad's decimal key, and the next character message uses that note up. A key
 * press, a loss of focus and a timer each take the balloon away through HideFrom.
 */
#include "TypedKeys_win.h"

#include <commctrl.h>

#include <utility>

#include "BoxBinding.h"

namespace corvalin {

namespace {

constexpr wchar_t kBalloonProperty[] = L"Corvalin.HintBalloon";
constexpr UINT_PTR kHintTool = 1;
constexpr UINT_PTR kExpiryTimer = 1;

// The tooltip finds its tool by this window and id, so each message about it must carry the same
// pair.
TOOLINFOW HintTool(HWND parent) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = parent;
    tool.uId = kHintTool;
    return tool;
}

}  // namespace

void HintBalloon::Show(HWND box, const std::wstring& hint) {
    TOOLINFOW tool = HintTool(parent_);
    tool.lpszText = const_cast<wchar_t*>(hint.c_str());
    if (handle_ == nullptr) {
        handle_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | TTS_BALLOON,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Lets Expired, which is given only the balloon's window, find this object.
        SetPropW(handle_, kBalloonProperty, this);
        // Placed by the program, at the cursor, rather than under the pointer.
        tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        SendMessageW(handle_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageW(handle_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    box_ = box;
    // The stem points at the cursor's column, from just below the box.
    POINT at{};
    GetCaretPos(&at);
    RECT inside{};
    GetClientRect(box, &inside);
    at.y = inside.bottom;
    ClientToScreen(box, &at);
    SendMessageW(handle_, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(handle_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    // As long as a tooltip stays: a tracked one stays until it is told to go.
    const auto stays = static_cast<UINT>(SendMessageW(handle_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    // Reusing the id replaces a timer still running, so a new hint gets its full time.
    SetTimer(handle_, kExpiryTimer, stays, Expired);
}

void HintBalloon::HideFrom(HWND box) {
    // box_ is null while the balloon is hidden, so hiding it twice does nothing.
    if (handle_ == nullptr || box_ != box) return;
    box_ = nullptr;
    KillTimer(handle_, kExpiryTimer);
    TOOLINFOW tool = HintTool(parent_);
    SendMessageW(handle_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void CALLBACK HintBalloon::Expired(HWND balloon, UINT, UINT_PTR, DWORD) {
    if (auto* const self = static_cast<HintBalloon*>(GetPropW(balloon, kBalloonProperty))) {
        self->HideFrom(self->box_);
    }
}

bool KeyFilter::Saw(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
            // WM_CHAR carries only the character, so the key is remembered here.
            keypadDecimal_ = wParam == VK_DECIMAL;
            if (hints != nullptr) hints->HideFrom(box);
            return false;
        case WM_KILLFOCUS:
            if (hints != nullptr) hints->HideFrom(box);
            return false;
        case WM_CHAR: {
            // Cleared as it is read, so that it counts for one character only.
            const bool keypadDecimal = std::exchange(keypadDecimal_, false);
            const HeldModifiers held{GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0,
                                     GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0};
            if (!onTyped ||
                KindOfKeyPress(static_cast<char32_t>(wParam), held) != KeyPressKind::Judged) {
                return false;
            }
            const auto typed = static_cast<wchar_t>(wParam);
            const TypedText key = onTyped(std::wstring_view(&typed, 1), keypadDecimal);
            if (hints != nullptr && !key.hint.empty()) hints->Show(box, key.hint);
            if (key.text.size() == 1 && key.text.front() == typed) return false;
            for (const wchar_t character : key.text) {
                // Goes straight to the next handler, so a replacement isn't filtered again. If '.'
                // is answered with ",", the control sees only the ','; an empty text sends
                // nothing, which drops the key.
                DefSubclassProc(box, WM_CHAR, character, lParam);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace corvalin
