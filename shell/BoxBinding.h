#pragma once

#include <array>
#include <optional>
#include <string>

#include "Calculator.h"
#include "Dispatch.h"
#include "KeyReleaseRule.h"

namespace corvalin {

// What the binding needs of a control that shows a box; each front end's control wrapper
// implements it.
struct BoxView {
    virtual ~BoxView() = default;
    // The text the control shows now.
    virtual std::string Text() const = 0;
    // Shows a different text. A notification of a change that the control sends while it shows
    // it is passed to the binding like any other (BoxBinding::UserEdit), which ignores it.
    virtual void ShowText(const std::string& text) = 0;
};

// Binds the calculator's boxes to the controls that show them. The calculator keeps the texts; a
// control only mirrors its box. The user's edits go into the calculator as its events, each run
// guarded and its failure reported; the calculator's own writes come back into the controls
// without re-entering it, so each write runs its handler exactly once, inside the write, as the
// box contract asks.
class BoxBinding {
  public:
    BoxBinding(Calculator& calculator, Report report);

    BoxBinding(const BoxBinding&) = delete;
    BoxBinding& operator=(const BoxBinding&) = delete;

    // From now on `view` shows `box`; it is shown the box's text at once.
    void Attach(Box box, BoxView& view);

    // A typed, pasted, cut or undone edit of a box: one user edit. Ignored while the binding is
    // showing that box's text itself, where a control reports its own write as a change.
    void UserEdit(Box box, std::string text);
    // A choice from the quantity's list (by the popup, the arrow keys or the wheel).
    void ChooseQtyItem(std::string item);

    // The keys, for the rate box's key-up (see KeyReleaseRule): every press in the program, and
    // every release in the rate box.
    void KeyPressed(int key, bool autoRepeat, bool reportOpen);
    void KeyReleasedInRateBox(int key, bool autoRepeat);

  private:
    void Show(Box box, const std::string& text);

    Calculator& calculator_;
    Report report_;
    std::array<BoxView*, kBoxCount> views_{};
    std::optional<Box> showing_;
    KeyReleaseRule rateBoxKeys_;
};

}  // namespace corvalin
