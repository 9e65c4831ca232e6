#pragma once

#include <functional>

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QObject>

class QComboBox;
class QLineEdit;

// What a screen reader learns of the windows' controls, where Qt's own interfaces say too little
// or something untrue.
namespace corvalin {

// Installs the interfaces below for every drop-down and every line edit, before any window is made
// (a screen reader at work asks for a control's interface as soon as it exists). Application-wide;
// safe to call again.
void InstallAccessibility();

// What a screen reader learns of a drop-down: its accessible name as its name and its
// text as its value. On Linux, Qt's own interface gives the text as the name as well, so the
// quantity would be read out as "1, combo box" instead of by what it is.
// Qt 6.4: a later Qt no longer needs this when, without it, AT-SPI names the quantity "Quantity".
class ComboAccessible : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox& combo);

    QString text(QAccessible::Text kind) const override;
};

// Where the edits that assistive technology makes in a box go (dictation and voice control set and
// insert text through the accessibility interface): to the box's handler, as a typed edit's do.
// Owned by the box; a box without one is edited as Qt edits it.
class AccessibleEdits : public QObject {
  public:
    // Replaces the characters from `start` to `end` by `text` (an empty text deletes them).
    using Replace = std::function<void(int start, int end, const QString& text)>;
    AccessibleEdits(QLineEdit& box, Replace replace);

    // Through the box's AccessibleEdits, or where it has none with QLineEdit::setText.
    static void Apply(QLineEdit& box, int start, int end, const QString& text);

  private:
    Replace replace_;
};

// What a screen reader learns of a box: text it can read, select and copy, and, unless the box is
// read-only, edit. Qt's own interface for a line edit reports it as editable even when it is
// read-only, and Qt 6.4 does not pass the read-only state on to AT-SPI, so a result box would be
// announced as an edit field the user could type into. And its edits set the box's text the way
// the program's own writes do, which runs no handler: the figures would not follow.
// Qt 6.4: a later Qt no longer needs the read-only half when, without it, AT-SPI gives the subtotal
// box the read-only state and not the editable one (tests/e2e/screen_reader_session.py checks
// both); the edits through the box's handler stay this program's own.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
  public:
    explicit TextBoxAccessible(QLineEdit& box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // The text, its cursor and its selection.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int selectionCount() const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The edits, of a box that is not read-only.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    QLineEdit& Box() const;
};

}  // namespace corvalin
