#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <windows.h>

// What a key typed into a box does before the box sees it, and the hint shown when a key is
// refused for a reason the user can act on.
namespace corvalin {

// A balloon that points at a box's cursor with a short hint. It goes at the next key in the box,
// when the box loses the focus, or after as long as a tooltip stays. One per window, made when
// first shown.
class HintBalloon {
  public:
    HintBalloon() = default;
    HintBalloon(const HintBalloon&) = delete;
    HintBalloon& operator=(const HintBalloon&) = delete;

    // The window whose boxes the hints are for.
    void SetParent(HWND parent) { parent_ = parent; }
    void Show(HWND box, const std::wstring& hint);
    // Hides the balloon if it points at `box`.
    void HideFrom(HWND box);

  private:
    static void CALLBACK Expired(HWND balloon, UINT, UINT_PTR timer, DWORD);
    HWND parent_ = nullptr;
    HWND handle_ = nullptr;
    HWND box_ = nullptr;
};

// What a typed character becomes: the text typed in its place, nothing when the key is dropped,
// and the hint to show, if any.
struct TypedText {
    std::wstring text;
    std::wstring hint;
};

// The printable characters typed into an edit control (or a drop-down's field), each passed to
// `onTyped` before the control sees it. A dropped key never reaches the control, so its undo
// history stays as it was; a replaced one is typed as if its replacement had been.
class KeyFilter {
  public:
    // The character typed, and whether it came from the numeric keypad's decimal key.
    std::function<TypedText(std::wstring_view typed, bool keypadDecimal)> onTyped;
    HintBalloon* hints = nullptr;

    // From the control's subclass procedure, before the control handles `message`: true when the
    // message has been answered here.
    bool Saw(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    // Whether the last key pressed was the keypad's decimal key, whose character follows it.
    bool keypadDecimal_ = false;
};

}  // namespace corvalin
