/*
 * Supplies Qt's accessibility layer with interfaces for drop-downs and line edits. Two factories,
 * registered by InstallAccessibility, answer each request with a new interface or with null, which
 * leaves the object to other factories. Reads go straight to the live widget, so no text or state
 * is kept here that could grow stale. Writes from deleteText and insertText funnel into
 * replaceText, which passes over a read-only box and hands the rest to AccessibleEdits::Apply.
 * There the range is clamped and goes to the box's handler, or into the text directly when no
 * handler is attached.
 */
#include "Accessibility_qt.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QLineEdit>

namespace corvalin {

namespace {

// Qt asks with the object's own class name first and then with those of its base classes, so a
// subclass of QComboBox is served too. Qt takes ownership of the returned interface.
QAccessibleInterface* ForCombo(const QString& className, QObject* object) {
    auto* const combo = qobject_cast<QComboBox*>(object);
    // Asked while the design is still being loaded, before the drop-down is made editable.
    if (className != QLatin1String("QComboBox") || combo == nullptr) return nullptr;
    return new ComboAccessible(*combo);
}

QAccessibleInterface* ForLineEdit(const QString& className, QObject* object) {
    auto* const box = qobject_cast<QLineEdit*>(object);
    if (className != QLatin1String("QLineEdit") || box == nullptr) return nullptr;
    return new TextBoxAccessible(*box);
}

}  // namespace

// The static's initializer runs both registrations on the first call; later calls find it set.
void InstallAccessibility() {
    // Only asked once assistive technology is at work; a plain start never calls them.
    static const bool installed =
        (QAccessible::installFactory(ForCombo), QAccessible::installFactory(ForLineEdit), true);
    static_cast<void>(installed);
}

ComboAccessible::ComboAccessible(QComboBox& combo)
    : QAccessibleWidget(&combo, QAccessible::ComboBox) {}

QString ComboAccessible::text(QAccessible::Text kind) const {
    const auto& combo = static_cast<const QComboBox&>(*widget());
    if (kind == QAccessible::Value) return combo.currentText();
    if (kind == QAccessible::Name && !combo.accessibleName().isEmpty()) {
        return combo.accessibleName();
    }
    return QAccessibleWidget::text(kind);
}

namespace {

// Found by its name: the class has no meta-object of its own for findChild to tell it by.
const char kEditsName[] = "AccessibleEdits";

}  // namespace

AccessibleEdits::AccessibleEdits(QLineEdit& box, Replace replace)
    : QObject(&box), replace_(std::move(replace)) {
    // Apply casts whichever direct child bears this name to AccessibleEdits, so no other child of
    // a line edit may use it.
    setObjectName(QLatin1String(kEditsName));
}

void AccessibleEdits::Apply(QLineEdit& box, int start, int end, const QString& text) {
    const auto size = static_cast<int>(box.text().size());
    // Clamping start first keeps the bounds of the second clamp in order. With five characters, 7
    // to 2 becomes 5 to 5, an insertion at the end.
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    if (QObject* const edits =
            box.findChild<QObject*>(QLatin1String(kEditsName), Qt::FindDirectChildrenOnly)) {
        static_cast<AccessibleEdits*>(edits)->replace_(start, end, text);
        return;
    }
    // In "1234", replacing 1 to 3 by "9" gives "194".
    box.setText(box.text().left(start) + text + box.text().mid(end));
}

TextBoxAccessible::TextBoxAccessible(QLineEdit& box)
    : QAccessibleWidget(&box, QAccessible::EditableText) {}

QLineEdit& TextBoxAccessible::Box() const {
    return static_cast<QLineEdit&>(*widget());
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The casts matter: the result is a void pointer, and each base has its own address within the
    // object.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !Box().isReadOnly()) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = Box().isReadOnly();
    state.editable = !state.readOnly;
    state.selectableText = true;
    return state;
}

void TextBoxAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void TextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // Checked again here, since a caller may hold the editing interface from before the box became
    // read-only.
    if (Box().isReadOnly()) return;
    AccessibleEdits::Apply(Box(), startOffset, endOffset, text);
}

QString TextBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return Box().text();
    return QAccessibleWidget::text(kind);
}

QString TextBoxAccessible::text(int startOffset, int endOffset) const {
    return Box().text().mid(startOffset, endOffset - startOffset);
}

int TextBoxAccessible::characterCount() const {
    return static_cast<int>(Box().text().size());
}

int TextBoxAccessible::cursorPosition() const {
    return Box().cursorPosition();
}

void TextBoxAccessible::setCursorPosition(int position) {
    Box().setCursorPosition(position);
}

int TextBoxAccessible::selectionCount() const {
    return Box().hasSelectedText() ? 1 : 0;
}

void TextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Any index but 0, or no selection, leaves the empty range 0 to 0.
    if (selectionIndex != 0 || !Box().hasSelectedText()) return;
    *startOffset = Box().selectionStart();
    *endOffset = Box().selectionEnd();
}

void TextBoxAccessible::addSelection(int startOffset, int endOffset) {
    // A line edit holds one selection, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void TextBoxAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Box().deselect();
}

void TextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    // QLineEdit takes a length, not an end: 2 to 5 is passed as 2 and 3.
    Box().setSelection(startOffset, endOffset - startOffset);
}

QRect TextBoxAccessible::characterRect(int offset) const {
    // The box shows one line: a character's cell from the cursor's place before and after it.
    const QLineEdit& box = Box();
    const QString text = box.text();
    // The place after the last character has no cell and gives an empty rectangle.
    if (offset < 0 || offset >= text.size()) return {};
    const QFontMetrics metrics = box.fontMetrics();
    const int left = box.contentsRect().left() + box.textMargins().left() + 2 +
                     metrics.horizontalAdvance(text.left(offset));
    const QRect local(left, box.contentsRect().top(), metrics.horizontalAdvance(text.at(offset)),
                      box.contentsRect().height());
    return QRect(box.mapToGlobal(local.topLeft()), local.size());
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const {
    return Box().cursorPositionAt(Box().mapFromGlobal(point));
}

void TextBoxAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    // A line edit scrolls to keep its cursor in view, so moving the cursor does the scrolling.
    Box().setCursorPosition(startIndex);
}

QString TextBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace corvalin
