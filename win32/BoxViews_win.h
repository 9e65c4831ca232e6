#pragma once

#include <cstddef>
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
    void ShowEdited(const std::string& text, std::size_t cursor) override;

    // A paste into the box, as text arriving at once: true when there was text to paste.
    bool Paste(BoxBinding& binding, Box box) const;

    // The whole text as a tooltip, while the box is too narrow to show all of it.
    void UpdateTip();
    // After the box has changed its width: it shows as much of its text as now fits, the cursor
    // still in view (a box keeps its text scrolled as it was).
    void Rescroll() const;

  private:
    HWND textWindow_;
    HWND edit_;
    TooltipCtrl& tips_;
    bool readOnly_;
};

}  // namespace corvalin
