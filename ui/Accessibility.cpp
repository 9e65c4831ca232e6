/*
 * Gives assistive technology its view of combo boxes and read-only line edits. Once the two
 * factories are installed, Qt offers them each widget it needs an interface for; a factory either
 * builds an adapter around the widget or returns null, which leaves the widget to Qt's other
 * factories. The adapters keep no text, cursor or selection of their own: every query reads the
 * live widget, and every change goes straight to it.
 */
#include "Accessibility.h"

#include <QComboBox>
#include <QLineEdit>

namespace corvalin {

namespace {

QAccessibleInterface* ForCombo(const QString& className, QObject* object) {
    auto* const combo = qobject_cast<QComboBox*>(object);
    // Asked while the design is still being loaded, before the drop-down is made editable.
    if (className != QLatin1String("QComboBox") || combo == nullptr) return nullptr;
    return new ComboAccessible(*combo);
}

// The read-only test is made once, when the interface is created, and state() relies on it from
// then on.
QAccessibleInterface* ForReadOnlyLineEdit(const QString& className, QObject* object) {
    auto* const box = qobject_cast<QLineEdit*>(object);
    if (className != QLatin1String("QLineEdit") || box == nullptr || !box->isReadOnly()) {
        return nullptr;
    }
    return new ReadOnlyTextAccessible(*box);
}

}  // namespace

// The initialiser of a local static runs once, so calling this again installs nothing further.
void InstallAccessibility() {
    // Only asked once assistive technology is at work; a plain start never calls them.
    static const bool installed = (QAccessible::installFactory(ForCombo),
                                   QAccessible::installFactory(ForReadOnlyLineEdit), true);
    static_cast<void>(installed);
}

ComboAccessible::ComboAccessible(QComboBox& combo)
    : QAccessibleWidget(&combo, QAccessible::ComboBox) {}

QString ComboAccessible::text(QAccessible::Text kind) const {
    const auto& combo = static_cast<const QComboBox&>(*widget());
    if (kind == QAccessible::Value) return combo.currentText();
    // A name set on the widget itself wins; without one, the base class works out the name.
    if (kind == QAccessible::Name && !combo.accessibleName().isEmpty()) {
        return combo.accessibleName();
    }
    return QAccessibleWidget::text(kind);
}

ReadOnlyTextAccessible::ReadOnlyTextAccessible(QLineEdit& box)
    : QAccessibleWidget(&box, QAccessible::EditableText) {}

QLineEdit& ReadOnlyTextAccessible::Box() const {
    return static_cast<QLineEdit&>(*widget());
}

void* ReadOnlyTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast to the text interface must come before the conversion to void*, because that base
    // may sit at a different address from the object itself.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ReadOnlyTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.selectableText = true;
    return state;
}

QString ReadOnlyTextAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return Box().text();
    return QAccessibleWidget::text(kind);
}

QString ReadOnlyTextAccessible::text(int startOffset, int endOffset) const {
    // Offsets are start and end, with the end excluded, while mid() takes a length: 2 to 5 asks
    // for 3 characters.
    return Box().text().mid(startOffset, endOffset - startOffset);
}

int ReadOnlyTextAccessible::characterCount() const {
    return static_cast<int>(Box().text().size());
}

int ReadOnlyTextAccessible::cursorPosition() const {
    return Box().cursorPosition();
}

void ReadOnlyTextAccessible::setCursorPosition(int position) {
    Box().setCursorPosition(position);
}

// A line edit holds at most one selection, so 0 is the only valid index in the methods below.
int ReadOnlyTextAccessible::selectionCount() const {
    return Box().hasSelectedText() ? 1 : 0;
}

void ReadOnlyTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Box().hasSelectedText()) return;
    *startOffset = Box().selectionStart();
    *endOffset = Box().selectionEnd();
}

void ReadOnlyTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ReadOnlyTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Box().deselect();
}

void ReadOnlyTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    Box().setSelection(startOffset, endOffset - startOffset);
}

QRect ReadOnlyTextAccessible::characterRect(int offset) const {
    // The box shows one line: a character's cell from the cursor's place before and after it.
    const QLineEdit& box = Box();
    const QString text = box.text();
    // The offset just past the last character has no cell and gets an empty rectangle.
    if (offset < 0 || offset >= text.size()) return {};
    const QFontMetrics metrics = box.fontMetrics();
    // For offset 3 in "12.50", the left edge lies after the width of "12." and the cell is as wide
    // as "5".
    const int left = box.contentsRect().left() + box.textMargins().left() + 2 +
                     metrics.horizontalAdvance(text.left(offset));
    const QRect local(left, box.contentsRect().top(), metrics.horizontalAdvance(text.at(offset)),
                      box.contentsRect().height());
    // Callers work in screen coordinates; only the corner needs mapping, as the size stays the
    // same.
    return QRect(box.mapToGlobal(local.topLeft()), local.size());
}

int ReadOnlyTextAccessible::offsetAtPoint(const QPoint& point) const {
    return Box().cursorPositionAt(Box().mapFromGlobal(point));
}

void ReadOnlyTextAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    // Moving the cursor makes the line edit scroll to keep it in view.
    Box().setCursorPosition(startIndex);
}

QString ReadOnlyTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace corvalin
