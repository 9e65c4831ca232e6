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
    Selection Selected() const override;
    bool Typing() const override;
    void ShowText(const std::string& text, std::size_t cursor) override;
    void ShowEdited(const std::string& text, std::size_t cursor) override;
    void ShowFromStart() override;
    void SelectAll() override;

    // A paste into the box, as text arriving at once: true when there was text to paste.
    bool Paste(BoxBinding& binding, Box box) const;

    // The whole text as a tooltip, while the box is too narrow to show all of it.
    void UpdateTip();

    // After the box has been widened: a text that fits now is shown from its first character. The
    // edit control keeps the scroll it had while narrower, which would leave a figure that fits
    // cut at its start, with no tooltip since it fits.
    void ShowWholeFromStart() const;

  private:
    HWND textWindow_;
    HWND edit_;
    TooltipCtrl& tips_;
    bool readOnly_;
};

}  // namespace corvalin
