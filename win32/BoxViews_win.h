#pragma once

#include <string>

#include <windows.h>

#include "BoxBinding.h"
#include "Controls_win.h"

namespace corvalin {

// A box of the calculator as an edit control shows it: the text is written through `textWindow`
// (the edit itself, or the drop-down that holds it) and read from the edit field.
class EditBoxView : public BoxView {
  public:
    EditBoxView(HWND textWindow, HWND edit, TooltipCtrl& tips, bool readOnly);

    std::string Text() const override;
    void ShowText(const std::string& text) override;

    // The whole text as a tooltip, while the box is too narrow to show all of it.
    void UpdateTip();

  private:
    HWND textWindow_;
    HWND edit_;
    TooltipCtrl& tips_;
    bool readOnly_;
};

}  // namespace corvalin
