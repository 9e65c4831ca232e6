#include "BoxControls.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolTip>
#include <QWheelEvent>

#include "Accessibility_qt.h"
#include "ReadableBox_qt.h"

namespace corvalin {

namespace {

// The UTF-8 bytes before a place in a QString, which counts UTF-16 units.
std::size_t BytesBefore(const QString& text, qsizetype at) {
    return static_cast<std::size_t>(text.left(at).toUtf8().size());
}

// The place in a QString of the byte `cursor` of its UTF-8.
int PlaceOf(const std::string& text, std::size_t cursor) {
    return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(cursor)).size());
}

}  // namespace

class BoxControls::LineEditView : public BoxView {
  public:
    explicit LineEditView(QLineEdit& edit) : edit_(edit) {}

    std::string Text() const override { return edit_.text().toStdString(); }

    Selection Selected() const override {
        const QString text = edit_.text();
        if (!edit_.hasSelectedText()) {
            const std::size_t at = BytesBefore(text, edit_.cursorPosition());
            return {at, at};
        }
        const qsizetype start = edit_.selectionStart();
        return {BytesBefore(text, start), BytesBefore(text, start + edit_.selectedText().size())};
    }

    bool Typing() const override { return edit_.hasFocus() && !edit_.isReadOnly(); }

    void ShowText(const std::string& text, std::size_t cursor) override {
        edit_.setText(QString::fromStdString(text));
        edit_.setCursorPosition(PlaceOf(text, cursor));
    }

    void ShowEdited(const std::string& text, std::size_t cursor) override {
        // Through the box's own editing, as one step its undo can take back; the change it
        // reports is the binding's own, and ignored there.
        edit_.selectAll();
        edit_.insert(QString::fromStdString(text));
        edit_.setCursorPosition(PlaceOf(text, cursor));
    }

    void ShowFromStart() override { edit_.setCursorPosition(0); }  // and selects nothing

    void SelectAll() override { edit_.selectAll(); }

  private:
    QLineEdit& edit_;
};

class BoxControls::ComboListView : public QtyListView {
  public:
    explicit ComboListView(QComboBox& combo) : combo_(combo) {}

    void MarkCurrentItem(std::size_t index) override {
        // Qt chooses the list item that matches the text when the box loses the focus, as if
        // the user had chosen it; with the current item in step with the text that is a no-op.
        const QSignalBlocker quiet(combo_);
        combo_.setCurrentIndex(static_cast<int>(index));
    }

  private:
    QComboBox& combo_;
};

BoxControls::BoxControls(BoxBinding& binding) : binding_(binding) {
    // Pastes, drops and keys reach a box past its own handling only here: a press goes to
    // whichever window has the keyboard, a report's as well, and only the application sees them
    // all.
    QCoreApplication::instance()->installEventFilter(this);
}

BoxControls::~BoxControls() = default;

void BoxControls::Attach(Box box, QLineEdit& edit) {
    MarkCutEdges(edit);
    edits_[static_cast<std::size_t>(box)] = &edit;
    auto& view = views_[static_cast<std::size_t>(box)];
    view = std::make_unique<LineEditView>(edit);
    binding_.Attach(box, *view);
    if (edit.isReadOnly()) return;
    editable_[static_cast<std::size_t>(box)] = &edit;
    new AccessibleEdits(edit, [this, box, &edit](int start, int end, const QString& text) {
        // The edit runs once the call from assistive technology has returned: a report it raises
        // is modal, and a screen reader waiting on its call would time out behind it.
        QMetaObject::invokeMethod(
            this,
            [this, box, &edit, start, end, text] {
                Replace(box, edit, start, end, text, ArrivalFrom::Entry);
            },
            Qt::QueuedConnection);
    });  // owned by the box
}

void BoxControls::Replace(Box box, QLineEdit& edit, int start, int end, const QString& text,
                          ArrivalFrom from) {
    const QString current = edit.text();
    if (text.isEmpty()) {
        // A deletion is an edit like the Delete key's.
        const QString edited = current.left(start) + current.mid(end);
        edit.setText(edited);
        edit.setCursorPosition(start);
        binding_.UserEdit(box, edited.toStdString());
        return;
    }
    binding_.Arrive(box, BytesBefore(current, start), BytesBefore(current, end), text.toStdString(),
                    from);
}

void BoxControls::ReplaceSelection(Box box, const QString& text, ArrivalFrom from) {
    binding_.ArriveAtSelection(box, text.toStdString(), from);
}

std::optional<Box> BoxControls::EditableBoxOf(QObject* object) const {
    for (std::size_t i = 0; i < kBoxCount; ++i) {
        if (editable_[i] != nullptr && editable_[i] == object) return static_cast<Box>(i);
    }
    return std::nullopt;
}

bool BoxControls::Arrival(Box box, QLineEdit& edit, QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress: {
            auto& key = static_cast<QKeyEvent&>(event);
            // Every paste binding has a modifier or is the Paste key; a plain key, as typing
            // makes most, is not looked up among the platform's bindings.
            const bool mayPaste =
                (key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier)) ||
                key.key() == Qt::Key_Paste;
            if (mayPaste && key.matches(QKeySequence::Paste)) {
                ReplaceSelection(box, QGuiApplication::clipboard()->text(), ArrivalFrom::Clipboard);
                return true;
            }
            const Qt::KeyboardModifiers mods = key.modifiers();
            const QList<uint> typed = key.text().toUcs4();
            switch (
                KindOfKeyPress(typed.isEmpty() ? U'\0' : static_cast<char32_t>(typed.front()),
                               {(mods & Qt::AltModifier) != 0, (mods & Qt::ControlModifier) != 0,
                                (mods & Qt::MetaModifier) != 0})) {
                case KeyPressKind::NotTyped:
                    return true;
                case KeyPressKind::BoxOwn:
                    return false;
                case KeyPressKind::Judged:
                    return Typed(box, edit, key);
            }
            return false;
        }
        case QEvent::ContextMenu: {
            // The box's own menu, its Paste reading the clipboard as an amount.
            auto& request = static_cast<QContextMenuEvent&>(event);
            const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
            // The menu's Paste is the action connected to the box's paste (Qt 6.4 names none).
            for (QAction* action : menu->actions()) {
                // Qt connects it by the slot's name or by its address, as its version does.
                if (!disconnect(action, SIGNAL(triggered()), &edit, SLOT(paste())) &&
                    !disconnect(action, &QAction::triggered, &edit, &QLineEdit::paste)) {
                    continue;
                }
                connect(action, &QAction::triggered, this, [this, box, &edit] {
                    ReplaceSelection(box, QGuiApplication::clipboard()->text(),
                                     ArrivalFrom::Clipboard);
                });
            }
            menu->exec(request.globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // The middle button pastes the selection, where the system keeps one apart.
            const auto& click = static_cast<const QMouseEvent&>(event);
            QClipboard& clipboard = *QGuiApplication::clipboard();
            if (click.button() != Qt::MiddleButton || !clipboard.supportsSelection()) return false;
            edit.deselect();
            ReplaceSelection(box, clipboard.text(QClipboard::Selection), ArrivalFrom::Clipboard);
            return true;
        }
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(event);
            // A drag within the box moves its own characters: an edit as the box makes it.
            if (drop.source() == &edit || !drop.mimeData()->hasText()) return false;
            // The box's drop cursor goes as on any drop.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&edit, &leave);
            const int at = edit.cursorPositionAt(drop.position().toPoint());
            drop.acceptProposedAction();
            edit.setFocus(Qt::MouseFocusReason);
            Replace(box, edit, at, at, drop.mimeData()->text(), ArrivalFrom::Drop);
            return true;
        }
        case QEvent::InputMethod: {
            // A commit of several characters at once (a word from a candidate list, a phrase of
            // dictation) arrives at once; a single character is as if typed.
            auto& input = static_cast<QInputMethodEvent&>(event);
            if (input.commitString().size() <= 1 || !input.preeditString().isEmpty() ||
                input.replacementLength() != 0) {
                return false;
            }
            ReplaceSelection(box, input.commitString(), ArrivalFrom::Entry);
            return true;
        }
        default:
            return false;
    }
}

bool BoxControls::Typed(Box box, QLineEdit& edit, const QKeyEvent& key) {
    const bool keypadDecimal = (key.modifiers() & Qt::KeypadModifier) &&
                               (key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma);
    const BoxBinding::TypedKey typed =
        binding_.KeyTyped(box, key.text().toStdString(), keypadDecimal);
    const QString text = QString::fromStdString(typed.text);
    if (!typed.hint.empty()) {
        const QRect caret = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QToolTip::showText(edit.mapToGlobal(caret.bottomLeft()), QString::fromStdString(typed.hint),
                           &edit);
    }
    if (text == key.text()) return false;  // the box types it, as its own key
    // In place of the selection, as the key would have typed, and one step of the box's undo.
    if (!text.isEmpty()) edit.insert(text);
    return true;
}

void BoxControls::BindEdit(Box box, QLineEdit& edit) {
    Attach(box, edit);
    // textEdited comes from the user's edits only: the binding's writes, through setText, never
    // arrive here again.
    connect(&edit, &QLineEdit::textEdited, this,
            [this, box](const QString& text) { binding_.UserEdit(box, text.toStdString()); });
}

QtyListView& BoxControls::BindQtyCombo(QComboBox& combo) {
    // What is typed stays as typed: no completion from the list, and Enter adds nothing to it.
    combo.setCompleter(nullptr);
    combo.setInsertPolicy(QComboBox::NoInsert);
    QLineEdit& edit = *combo.lineEdit();
    Attach(Box::Qty, edit);
    qtyCombo_ = &combo;
    connect(&edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { binding_.UserEdit(Box::Qty, text.toStdString()); });
    connect(&combo, &QComboBox::textActivated, this,
            [this](const QString& item) { binding_.ChooseQtyItem(item.toStdString()); });
    // The wheel does not move the focus into the box (BoxBinding::QtyWheel).
    if (combo.focusPolicy() == Qt::WheelFocus) combo.setFocusPolicy(Qt::StrongFocus);
    // On Linux a screen reader reads an editable drop-down's edit field, not the drop-down, and
    // would announce the quantity by its number alone.
    // Qt 6.4: a later Qt no longer needs this when, without it, AT-SPI names the edit field of the
    // quantity "Quantity" (tests/e2e/screen_reader_session.py).
    edit.setAccessibleName(combo.accessibleName());
    qtyList_ = std::make_unique<ComboListView>(combo);
    return *qtyList_;
}

void BoxControls::BindRateKeys(QLineEdit& rateBox) {
    rateBox_ = &rateBox;
}

std::optional<Box> BoxControls::BoxOf(QObject* object) const {
    if (object == nullptr) return std::nullopt;
    if (object == qtyCombo_) return Box::Qty;
    for (std::size_t i = 0; i < kBoxCount; ++i) {
        if (edits_[i] == object) return static_cast<Box>(i);
    }
    return std::nullopt;
}

QLineEdit* BoxControls::BoxEditOf(QObject* object) const {
    const std::optional<Box> box = BoxOf(object);
    return box ? edits_[static_cast<std::size_t>(*box)] : nullptr;
}

// Shift+F10 opens a box's menu at the cursor, as the Menu key does; the menu of a box that can
// be edited is then the binding's own (Arrival), a result box's the one it has for copying.
void BoxControls::OpenContextMenu(QLineEdit& edit) {
    const QPoint at = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, edit.mapToGlobal(at));
    QCoreApplication::sendEvent(&edit, &request);
}

bool BoxControls::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        binding_.KeyPressed(key.key(), key.isAutoRepeat(),
                            QApplication::activeModalWidget() != nullptr, watched == rateBox_);
        const bool menuKey = key.key() == Qt::Key_F10 &&
                             (key.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        if (QLineEdit* edit = BoxEditOf(watched); edit != nullptr && menuKey) {
            OpenContextMenu(*edit);
            return true;
        }
        // Up and Down step through the quantity's list from the quantity shown; Alt+Down opens
        // the list, as the drop-down does.
        const bool step = (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) &&
                          (key.modifiers() & Qt::AltModifier) == 0;
        if (step && BoxOf(watched) == Box::Qty) {
            binding_.StepQty(key.key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    } else if (type == QEvent::Wheel && watched == qtyCombo_) {
        const QPoint turned = static_cast<const QWheelEvent&>(*event).angleDelta();
        if (turned.y() != 0) binding_.QtyWheel(turned.y() > 0, qtyCombo_->hasFocus());
        return true;
    } else if (type == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (watched == rateBox_) {
            binding_.KeyReleasedInRateBox(key.key(), key.isAutoRepeat());
        } else {
            binding_.KeyReleasedElsewhere(key.key(), key.isAutoRepeat());
        }
    } else if (type == QEvent::ApplicationDeactivate) {
        binding_.KeyboardLost();
    }
    if (type == QEvent::FocusIn) {
        // The drop-down, not its edit field, takes the focus; a box left for another window keeps
        // the cursor where it was, and comes back with it.
        const auto reason = static_cast<const QFocusEvent&>(*event).reason();
        if (const std::optional<Box> box = BoxOf(watched);
            box && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            binding_.BoxEntered(*box);
        }
    }
    if (const std::optional<Box> box = EditableBoxOf(watched)) {
        if (type == QEvent::FocusOut) binding_.BoxLeft(*box);
        auto& edit = static_cast<QLineEdit&>(*watched);
        if (!edit.isReadOnly() && Arrival(*box, edit, *event)) return true;
    } else if (watched == qtyCombo_ && qtyCombo_ != nullptr) {
        // The quantity's drop-down has the keyboard and hands keys, input methods and the context
        // menu to its edit field by a direct call that no event filter sees: they are the edit
        // field's here, before the drop-down passes them on.
        QLineEdit& edit = *editable_[static_cast<std::size_t>(Box::Qty)];
        if (type != QEvent::FocusOut && Arrival(Box::Qty, edit, *event)) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
