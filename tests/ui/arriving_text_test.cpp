// Every box that can be edited, every way text arrives in it: each is delivered where a person's
// input reaches it (a key to the control that has the keyboard, a click or a drop to the control
// under the mouse), so that no box can miss a rule because its control hands events on its own way.
#include <functional>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>

#include "Corvalin10tU.h"
#include "UiTest.h"

using corvalin::TMainForm;
using corvalin::test::Find;
using corvalin::test::WriteFileBytes;

namespace {

// The control of a box, as it takes the focus, and the edit field inside it.
QWidget& ControlOf(const TMainForm& form, const QString& box) {
    return Find<QWidget>(form, qPrintable(box));
}
QLineEdit& EditOf(const TMainForm& form, const QString& box) {
    QWidget& control = ControlOf(form, box);
    if (auto* const combo = qobject_cast<QComboBox*>(&control)) return *combo->lineEdit();
    return static_cast<QLineEdit&>(control);
}

// The box's text selected whole, the keyboard in the box, as a person leaves it before a paste.
void SelectAllIn(const TMainForm& form, const QString& box) {
    QWidget& control = ControlOf(form, box);
    // A menu that has just closed may have left the window inactive for a moment.
    control.activateWindow();
    control.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == &control);
    EditOf(form, box).selectAll();
}

// A key to whatever control has the keyboard, as the keyboard sends it.
void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* const focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// Chooses the item `text` of the next menu that opens.
void ChooseInNextMenu(const QString& text) {
    QTimer::singleShot(0, [text] {
        auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')).startsWith(text)) {
                menu->close();
                action->trigger();
                return;
            }
        }
        menu->close();
    });
}

using Delivery = std::function<void(const TMainForm&, const QString& box, const QString& text)>;

struct Way {
    const char* name;
    Delivery deliver;
};

const Way kWays[] = {
    {"Ctrl+V",
     [](const TMainForm&, const QString&, const QString& text) {
         QGuiApplication::clipboard()->setText(text);
         KeyToFocus(Qt::Key_V, Qt::ControlModifier);
     }},
    {"Shift+Insert",
     [](const TMainForm&, const QString&, const QString& text) {
         QGuiApplication::clipboard()->setText(text);
         KeyToFocus(Qt::Key_Insert, Qt::ShiftModifier);
     }},
    {"the Menu key's Paste",
     [](const TMainForm&, const QString&, const QString& text) {
         QGuiApplication::clipboard()->setText(text);
         ChooseInNextMenu(QStringLiteral("Paste"));
         QWidget* const focus = QApplication::focusWidget();
         QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                   focus->mapToGlobal(QPoint(2, 2)));
         QApplication::sendEvent(focus, &request);
     }},
    {"Shift+F10's Paste",
     [](const TMainForm&, const QString&, const QString& text) {
         QGuiApplication::clipboard()->setText(text);
         ChooseInNextMenu(QStringLiteral("Paste"));
         KeyToFocus(Qt::Key_F10, Qt::ShiftModifier);
     }},
    {"a right click's Paste",
     [](const TMainForm& form, const QString& box, const QString& text) {
         QGuiApplication::clipboard()->setText(text);
         ChooseInNextMenu(QStringLiteral("Paste"));
         QLineEdit& edit = EditOf(form, box);
         const QPoint at(4, edit.height() / 2);
         QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit.mapToGlobal(at));
         QApplication::sendEvent(&edit, &request);
     }},
    {"a drop",
     [](const TMainForm& form, const QString& box, const QString& text) {
         QLineEdit& edit = EditOf(form, box);
         QMimeData dropped;
         dropped.setText(text);
         const QPoint at(edit.width() - 4, edit.height() / 2);
         QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&edit, &enter);
         QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&edit, &drop);
     }},
    {"an input method's commit",
     [](const TMainForm&, const QString&, const QString& text) {
         QInputMethodEvent commit;
         commit.setCommitString(text);
         QApplication::sendEvent(QApplication::focusWidget(), &commit);
     }},
    {"assistive technology's insert",
     [](const TMainForm& form, const QString& box, const QString& text) {
         QAccessibleInterface* const accessible =
             QAccessible::queryAccessibleInterface(&EditOf(form, box));
         const int length = static_cast<int>(EditOf(form, box).text().size());
         accessible->editableTextInterface()->replaceText(0, length, text);
     }},
};

// What a refusal of "2 x 3" says, by where it came from: a paste or a drop in plain words, an
// entry in the words of a typed text.
QString RefusalOfTwoNumbers(const Way& way) {
    const QString name = QString::fromLatin1(way.name);
    if (name == QLatin1String("a drop")) {
        return QStringLiteral("The dropped text holds no single amount: '2 x 3'.");
    }
    if (name.contains(QLatin1String("input method")) || name.contains(QLatin1String("assistive"))) {
        return QStringLiteral("'2 x 3' is not a valid floating point value.");
    }
    return QStringLiteral("The clipboard holds no single amount: '2 x 3'.");
}

const char* const kEditableBoxes[] = {"ExVatPriceBox", "QtyCombo", "TotalPriceBox", "VatRateBox"};

}  // namespace

class ArrivingTextTest : public corvalin::test::WindowTestCase {
    Q_OBJECT

    std::unique_ptr<TMainForm> ShowMainForm() {
        auto form = std::make_unique<TMainForm>(fixture_->reports.Sink());
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the main window was not exposed");
        form->activateWindow();
        return form;
    }

  private slots:
    void every_way_reads_an_amount_in_every_box_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("box");
        for (int way = 0; way < static_cast<int>(std::size(kWays)); ++way) {
            for (const char* box : kEditableBoxes) {
                QTest::addRow("%s into %s", kWays[way].name, box)
                    << way << QString::fromLatin1(box);
            }
        }
    }

    // "1.234,5" is 1234.5 wherever it arrives; the filter alone would have made it 1.2345. One
    // step of the box's undo brings the figure back. A text that holds two numbers is refused with
    // a report and changes nothing.
    void every_way_reads_an_amount_in_every_box() {
        QFETCH(const int, way);
        QFETCH(const QString, box);
        WriteFileBytes(QStringLiteral("Vat.dat"), "20\r\n");
        auto form = ShowMainForm();
        const Way& arrival = kWays[way];
        QLineEdit& edit = EditOf(*form, box);
        const QString before = edit.text();

        SelectAllIn(*form, box);
        arrival.deliver(*form, box, QStringLiteral("1.234,5"));
        QTRY_COMPARE(edit.text(), QStringLiteral("1234.5"));
        QCOMPARE(fixture_->reports.Take(), QStringList{});

        SelectAllIn(*form, box);
        arrival.deliver(*form, box, QStringLiteral("2 x 3"));
        QStringList reported;
        QTRY_VERIFY((reported += fixture_->reports.Take(), !reported.isEmpty()));
        QCOMPARE(reported, QStringList{RefusalOfTwoNumbers(arrival)});
        QCOMPARE(edit.text(), QStringLiteral("1234.5"));

        if (QString(arrival.name) == QLatin1String("assistive technology's insert")) return;
        SelectAllIn(*form, box);
        KeyToFocus(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.text(), before);
    }

    // Keys typed one at a time reach the quantity through its drop-down, as they reach the other
    // boxes: a key that can't belong to a number is not typed, the box's undo keeps its steps, the
    // other decimal mark shows the hint and the keypad's decimal key types the locale's.
    void a_key_is_judged_before_it_reaches_any_box_data() {
        QTest::addColumn<QString>("box");
        for (const char* box : kEditableBoxes) QTest::addRow("%s", box) << QString::fromLatin1(box);
    }

    void a_key_is_judged_before_it_reaches_any_box() {
        QFETCH(const QString, box);
        auto form = ShowMainForm();
        QLineEdit& edit = EditOf(*form, box);
        const QString before = edit.text();
        SelectAllIn(*form, box);
        KeyToFocus(Qt::Key_4);
        KeyToFocus(Qt::Key_5);
        KeyToFocus(Qt::Key_X);
        QCOMPARE(edit.text(), QStringLiteral("45"));
        QVERIFY(edit.isUndoAvailable());
        // The other mark types, to be read as a pasted amount is, and the hint names the
        // locale's.
        KeyToFocus(Qt::Key_Comma);
        QCOMPARE(edit.text(), QStringLiteral("45,"));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Use \".\" for decimals"));
        KeyToFocus(Qt::Key_Backspace);
        KeyToFocus(Qt::Key_Comma, Qt::KeypadModifier);
        KeyToFocus(Qt::Key_5);
        QCOMPARE(edit.text(), QStringLiteral("45.5"));
        // The box's undo takes back what was typed (how many keys a step holds is the box's own).
        KeyToFocus(Qt::Key_Z, Qt::ControlModifier);
        const QString undone = edit.text();
        QVERIFY2(undone == before || (undone != QStringLiteral("45.5") &&
                                      QStringLiteral("45.5").startsWith(undone)),
                 qPrintable(undone));
        QCOMPARE(fixture_->reports.Take(), QStringList{});
    }
};

CORVALIN_UI_TEST_MAIN(ArrivingTextTest)
#include "arriving_text_test.moc"
