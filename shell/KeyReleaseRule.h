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
    void Pressed(int key, bool autoRepeat, bool reportOpen);

    // A release in the rate box; whether it counts as the box's key-up.
    bool Released(int key, bool autoRepeat);

  private:
    std::set<int> pressedUnderReport_;
};

}  // namespace corvalin
