#pragma once

#include <array>
#include <string_view>

#include <windows.h>

#include "BoxBinding.h"
#include "Calculator.h"
#include "Controls_win.h"
#include "TypedKeys_win.h"

namespace corvalin {

// The Win32 half of the boxes' binding (BoxBinding), as ui/BoxControls is the Qt half: the edit
// controls and the quantity's drop-down that show the calculator's boxes, their edits, pastes and
// typed keys, the quantity list's choices, the tooltip of a cut figure and the hint of a refused
// key, and the keys for the rate box's key-up.
class BoxControls {
  public:
    // The boxes stand in `window`, which shows their tooltips and hints.
    BoxControls(BoxBinding& binding, HWND window);
    ~BoxControls();

    BoxControls(const BoxControls&) = delete;
    BoxControls& operator=(const BoxControls&) = delete;

    // `control` shows `box`: a typed, cut or undone edit is one user edit, a paste arrives at
    // once, each typed character is the binding's to take, change or drop, and the box's losing
    // the focus is its leaving. A read-only box only shows its figure.
    void Bind(Box box, BoxCtrl& control);
    // The same for the quantity's drop-down, whose list choices are the choice of a list item.
    void BindQtyCombo(DropDownCtrl& combo);
    // Every key released in the rate box is its key-up; watches every press the program takes
    // from its queue, in any of its windows.
    void BindRateKeys(EditCtrl& rateBox);

    // After the boxes have been laid out anew: a figure that fits now is shown from its start, and
    // only a cut one has a tooltip.
    void Relaid();

  private:
    KeyFilter TypingInto(Box box);
    static LRESULT CALLBACK SeeKeyPress(int code, WPARAM wParam, LPARAM lParam);

    BoxBinding& binding_;
    TooltipCtrl tips_;
    HintBalloon hints_;
    std::array<BoxCtrl*, kBoxCount> boxes_{};
    HWND rateBox_ = nullptr;
    HHOOK keyPresses_ = nullptr;
};

}  // namespace corvalin
