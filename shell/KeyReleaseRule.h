#pragma once

#include <set>

namespace corvalin {

// Which key releases in the rate box count as the box's key-up, whatever the windowing system.
// Every key released once counts once, whatever the key and the shift state, but not the
// releases that the repeat of a held key sends in between. A key pressed while a report (or any
// modal window) was open does not count on its release: the Enter or Escape that closes a report
// lets go in the box the report was about, and must not start the failed step again. A key whose
// press was never seen, such as the Tab that moved the focus into the box, still counts.
//
// Keys are the front end's own codes; the rule only compares them.
class KeyReleaseRule {
  public:
    // Every press in the program, in whichever window has the keyboard; `reportOpen` tells
    // whether a modal window was open at that moment. The same press may be offered more than
    // once (to each widget on its way): the answer is the same each time.
    // `inRateBox` tells whether the rate box had the keyboard.
    void Pressed(int key, bool autoRepeat, bool reportOpen, bool inRateBox = false);

    // A release in the rate box; whether it counts as the box's key-up.
    bool Released(int key, bool autoRepeat);

    // Whether a key release will follow an edit made now: an edit that no key release follows
    // (a paste or a drop with the mouse, an undo from the context menu, an insert by assistive
    // technology) must recalculate at once, as the key release would, so that no figure belongs
    // to an old rate. A release follows while a key pressed in the rate box is still held down
    // (wherever it is let go: a key pressed elsewhere may never be let go where this program sees
    // it).
    bool KeyHeld() const noexcept { return !held_.empty(); }
    // A release elsewhere than in the rate box.
    void ReleasedElsewhere(int key, bool autoRepeat);
    // The program lost the keyboard (another program was activated): the releases of the keys
    // held now go there, and must not be waited for.
    void KeyboardLost() noexcept { held_.clear(); }

  private:
    std::set<int> pressedUnderReport_;
    std::set<int> held_;
};

}  // namespace corvalin
