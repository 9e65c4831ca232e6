#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Calculator.h"
#include "Dispatch.h"
#include "KeyReleaseRule.h"

namespace corvalin {

// What the binding needs of a control that shows a box; each front end's control wrapper
// implements it. Texts are UTF-8, and places in them are counted in its bytes.
struct BoxView {
    // The part of the text that is selected; start == end where there is only the cursor.
    struct Selection {
        std::size_t start = 0;
        std::size_t end = 0;
    };

    virtual ~BoxView() = default;
    // The text the control shows now.
    virtual std::string Text() const = 0;
    virtual Selection Selected() const = 0;
    // Whether the user is typing in it: it has the keyboard focus and can be edited.
    virtual bool Typing() const = 0;
    // Shows a different text, the cursor before the byte `cursor` of it. A notification of a
    // change that the control sends while it shows it is passed to the binding like any other
    // (BoxBinding::UserEdit), which ignores it.
    virtual void ShowText(const std::string& text, std::size_t cursor) = 0;
    // Shows the text of the user's own edit, the cursor before the byte `cursor` of it, through
    // the control's own editing, so that one step of its undo takes the edit back.
    virtual void ShowEdited(const std::string& text, std::size_t cursor) = 0;
    // Shows the text from its first character, nothing selected, without changing it.
    virtual void ShowFromStart() = 0;
    // Selects the whole text, ready to be typed over.
    virtual void SelectAll() = 0;
};

// The quantity's drop-down list, beside its box's view: the toolkits keep a current item of their
// own, which is where the list opens and what they take as chosen when the box is left.
struct QtyListView {
    virtual ~QtyListView() = default;
    // Makes the item at `index` the list's current one, the box's text unchanged (it is the
    // item's text) and no choice reported.
    virtual void MarkCurrentItem(std::size_t index) = 0;
};

// Where the cursor goes when `shown` replaces `before` while the user types, the cursor having
// stood before byte `cursor` of it: at the same number of characters from the end, so "1x|2"
// filtered to "1|2" leaves it after the '1'.
std::size_t CursorAfterFilter(std::string_view before, std::size_t cursor, std::string_view shown);

// The hint shown near the cursor when the decimal mark the locale doesn't use is typed.
std::string SeparatorHint(char decimalSeparator);

// Where text arriving in a box at once comes from, which a refusal of it names.
enum class ArrivalFrom {
    Clipboard,  // a paste: by the keys, a menu or the middle button
    Drop,       // dragged from elsewhere
    Entry,      // an input method's commit, an insert by assistive technology: read as typed
};

// What a key pressed in a box that can be edited is, by the character it types (0 for a key that
// types none) and the modifiers held with it.
struct HeldModifiers {
    bool alt = false;
    bool control = false;
    bool meta = false;  // the logo key
};
enum class KeyPressKind {
    BoxOwn,    // editing or a shortcut (Backspace, Ctrl+Z, a cursor key): the box's own
    Judged,    // a character typed: judged by BoxBinding::KeyTyped before the box takes it
    NotTyped,  // Alt with a character: the menu's or a label's access key, never typing
};
KeyPressKind KindOfKeyPress(char32_t character, HeldModifiers held);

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
    // Runs `edited` after each user edit of a box has run, whether typed or arrived at once.
    void SetUserEdited(std::function<void(Box)> edited) { userEdited_ = std::move(edited); }
    // Runs `left` when the keyboard leaves a box (BoxLeft).
    void SetLeft(std::function<void(Box)> left) { left_ = std::move(left); }

    // A typed, cut or undone edit of a box: one user edit. Ignored while the binding is showing
    // that box's text itself, where a control reports its own write as a change. An edit of the
    // rate box that no key release follows recalculates at once, as the release would.
    void UserEdit(Box box, std::string text);

    // Text that arrives in a box at once, to stand between `before` and `after`: a paste, a drop,
    // an input method's commit of more than one character, an insert by assistive technology. It
    // is an amount copied from elsewhere and is read as one (ReadPastedAmount) before the box's
    // filter sees it, and what the box then holds must read as one amount too: a figure pasted
    // beside digits must not glue onto them unseen. A text that can't be read, or a result that
    // doesn't, changes nothing and is reported; otherwise the control shows the box's new text
    // with the cursor after the amount, and the edit runs as a user edit. An empty text (an empty
    // clipboard) changes nothing and is not reported. Returns whether the text was taken. A paste
    // or a drop that holds no single amount is refused in plain words, as a warning
    // (ENoSingleAmount): the user typed nothing wrong.
    bool Arrive(Box box, std::string_view before, std::string_view arrived, std::string_view after,
                ArrivalFrom from);
    // The same, in place of the bytes from `start` to `end` of the box's text: the part the user
    // has selected. Where nothing is selected (`start` == `end`), the text replaces the whole
    // box, as a new amount replaces the old one.
    bool Arrive(Box box, std::size_t start, std::size_t end, std::string_view arrived,
                ArrivalFrom from);
    // The same, in place of the control's selection.
    bool ArriveAtSelection(Box box, std::string_view arrived, ArrivalFrom from);

    // What a key that types `typed` (UTF-8) into a box does, given the control's text and
    // selection: it types `text`, or nothing when the box's filter would take the character out
    // again. Dropped before it reaches the control, a refused key leaves the control's undo
    // history as it was. The numeric keypad's decimal key types the locale's decimal separator
    // whatever the keyboard layout makes of it. Where the key was the decimal mark the locale
    // doesn't use, `hint` is what the user is shown near the cursor (SeparatorHint); otherwise
    // it is empty.
    struct TypedKey {
        std::string text;
        std::string hint;
    };
    TypedKey KeyTyped(Box box, std::string_view typed, bool keypadDecimal) const;
    // The keyboard has left the box: for another control, or with the window. A text typed with
    // the decimal mark the locale doesn't use shows as the amount it was read as (TypedAmount).
    void BoxLeft(Box box);
    // Selects the box's whole text, ready to be typed over.
    void SelectAll(Box box);
    // The keyboard has come to the box from another control of the window. Every other box then
    // shows its figure's first digits, as it shows a figure written while the user is elsewhere,
    // however the user had typed or selected in it: only the box being edited follows the
    // cursor. A box left with the window (a report, another program) keeps its cursor for the
    // user's return.
    void BoxEntered(Box box);
    // A choice from the quantity's list (by the popup or the wheel).
    void ChooseQtyItem(std::string item);
    // The quantity's list, `items`, shown by `list`: its current item follows the box's text,
    // whether typed, chosen or written, so the list opens at the quantity shown.
    void AttachQtyList(std::span<const std::string_view> items, QtyListView& list);
    // Down (`step` 1) or Up (-1) in the quantity box, Alt not held: chooses the next listed
    // quantity after the one shown (SteppedQtyItem), or nothing. The toolkit's own stepping is
    // left out.
    void StepQty(int step);
    // The mouse wheel over the quantity box, turned away from the user (`away`) or towards: it
    // steps as Up or Down does, but only while the box has the keyboard, so that a wheel turned
    // to scroll past the window changes no quantity.
    void QtyWheel(bool away, bool boxFocused);

    // The keys, for the rate box's key-up (see KeyReleaseRule): every press in the program, and
    // every release in the rate box.
    void KeyPressed(int key, bool autoRepeat, bool reportOpen, bool inRateBox);
    void KeyReleasedInRateBox(int key, bool autoRepeat);
    // Every other release, and the loss of the keyboard to another program, so that the binding
    // knows whether a key release will follow an edit of the rate box.
    void KeyReleasedElsewhere(int key, bool autoRepeat);
    void KeyboardLost();

  private:
    struct Showing;
    void Show(Box box, const std::string& text);
    // Shows a user's edit that the binding makes for the user (an arrival, a step of the list).
    void ShowEdited(Box box, const std::string& text, std::size_t cursor);
    void RunEdit(Box box, std::string text);
    void FollowQtyList();

    Calculator& calculator_;
    Report report_;
    std::array<BoxView*, kBoxCount> views_{};
    std::optional<Box> showing_;
    KeyReleaseRule rateBoxKeys_;
    std::function<void(Box)> userEdited_;
    std::function<void(Box)> left_;
    // The boxes that show a text with the other decimal mark as typed, not the amount it reads as
    // (TypedAmount), until they are left.
    std::array<bool, kBoxCount> shownAsTyped_{};
    std::span<const std::string_view> qtyItems_;
    QtyListView* qtyList_ = nullptr;
};

}  // namespace corvalin
