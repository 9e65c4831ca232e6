// The description of the windows that the Windows front end is laid out from (Designs.h, written
// by res/describe-designs.py) says what uic makes of the same .ui files: the two front ends can't
// drift apart.
#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "Designs.h"
#include "UiTest.h"
#include "ui_AboutForm.h"
#include "ui_MainForm.h"

namespace design = corvalin::design;

namespace {

// A string_view need not end in a null character, so its length goes along with its data. An empty
// view gives a string that compares equal to the null one TextOf returns.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A widget of another class, such as a drop-down, gives an empty string, so the description has to
// give that control an empty text too.
QString TextOf(const QWidget& widget) {
    if (auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(&widget)) return memo->toPlainText();
    if (auto* button = qobject_cast<const QPushButton*>(&widget)) return button->text();
    return {};
}

// Both overloads write a font in one form, so that a single comparison covers family, height and
// weight: Arial, 29 pixels, bold becomes "Arial,29,bold". A pixelHeight of 0 means that the
// control states no font, and gives an empty string.
QString FontOf(const design::Font& font) {
    if (font.pixelHeight == 0) return {};
    return Text(font.family) + QStringLiteral(",%1").arg(font.pixelHeight) +
           (font.bold ? QStringLiteral(",bold") : QString());
}

// The same from what uic made: the family and weight of the widget's font, the height its design
// gives in "pixelHeight".
QString FontOf(const QWidget& widget) {
    // A widget without the property yields an invalid QVariant and so an empty string, which
    // matches a description whose pixelHeight is 0.
    const QVariant height = widget.property("pixelHeight");
    if (!height.isValid()) return {};
    return widget.font().family() + QStringLiteral(",%1").arg(height.toInt()) +
           (widget.font().bold() ? QStringLiteral(",bold") : QString());
}

// Every control of the description against the widget uic made of the same design.
void CompareControls(const design::Form& form, const QWidget& window) {
    for (const design::Control& control : form.controls) {
        const QString name = Text(control.name);
        const auto* widget = window.findChild<const QWidget*>(name);
        // On a miss this returns from the helper before the null pointer is used below. The
        // calling test carries on with the failure recorded.
        QVERIFY2(widget != nullptr, qPrintable(name));
        const design::Bounds& b = control.bounds;
        // A widget's geometry is relative to its parent, so the bounds described must be too.
        QCOMPARE(QRect(b.left, b.top, b.width, b.height), widget->geometry());
        QCOMPARE(Text(control.text), TextOf(*widget));
        QCOMPARE(Text(control.accessibleName), widget->accessibleName());
        QCOMPARE(FontOf(control.font), FontOf(*widget));
        // These two hold for edit fields only: a widget that is a QLineEdit must be described as
        // Kind::Edit, with the same read-only state.
        if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            QCOMPARE(control.readOnly, edit->isReadOnly());
            QCOMPARE(control.kind, design::Kind::Edit);
        }
        // The base colour is optional and compared only where the description gives one. Naming
        // the Active group keeps the result the same though the window is never shown or
        // activated.
        if (control.base) {
            const design::Colour& base = *control.base;
            QCOMPARE(QColor(base.red, base.green, base.blue),
                     widget->palette().color(QPalette::Active, QPalette::Base));
        }
    }
    QCOMPARE(Text(form.caption), window.windowTitle());
    QCOMPARE(FontOf(form.font), FontOf(window));
}

}  // namespace

// Each test lets setupUi fill a bare window, compares it with the constant from Designs.h through
// CompareControls, then checks what belongs to that window alone.
class DesignDescriptionTest : public QObject {
    Q_OBJECT

  private slots:
    void the_main_window_is_described_as_uic_builds_it() {
        QMainWindow window;
        Ui::MainForm ui;
        ui.setupUi(&window);
        CompareControls(design::kMainForm, window);
        // The position and the background are held against literal figures, not against the window
        // uic made.
        QCOMPARE(design::kMainForm.bounds.left, 190);
        QCOMPARE(design::kMainForm.bounds.top, 220);
        QCOMPARE(design::kMainForm.background, (design::Colour{248, 249, 204}));

        QComboBox& quantity = *ui.QtyCombo;
        // A different count ends the test here, which keeps the index into the described items in
        // range below.
        QCOMPARE(design::kMainForm.items.size(), static_cast<std::size_t>(quantity.count()));
        for (int item = 0; item < quantity.count(); ++item) {
            QCOMPARE(Text(design::kMainForm.items[static_cast<std::size_t>(item)]),
                     quantity.itemText(item));
        }
        // The menus and their commands, as uic makes them.
        QCOMPARE(design::kMainForm.menu.size(), std::size_t{2});
        QCOMPARE(Text(design::kMainForm.menu[0].title), ui.File1->title());
        QCOMPARE(Text(design::kMainForm.menu[1].title), ui.Help1->title());
        QCOMPARE(design::kMainForm.menu[0].items.size(), std::size_t{1});
        QCOMPARE(Text(design::kMainForm.menu[0].items[0].text), ui.Exit1->text());
        QCOMPARE(Text(design::kMainForm.menu[1].items[0].text), ui.About1->text());
        // Both sides are compared as key sequences, so the spelling of the shortcut in the
        // description doesn't matter, only its keys.
        QCOMPARE(QKeySequence(Text(design::kMainForm.menu[1].items[0].shortcut)),
                 ui.About1->shortcut());

        // uic chains the focus in the Tab order of the design.
        const auto& order = design::kMainForm.tabOrder;
        QCOMPARE(order.size(), std::size_t{6});
        // Six names make five pairs, i from 0 to 4, as the last name has no successor to check.
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            const auto* from = window.findChild<QWidget*>(Text(order[i]));
            QWidget* next = from->nextInFocusChain();
            // A drop-down's edit field comes after the drop-down in the chain.
            while (next->parentWidget() == from) next = next->nextInFocusChain();
            // The chain also holds widgets that take no focus, so the next name must follow
            // directly, with nothing but children of `from` between.
            QCOMPARE(next->objectName(), Text(order[i + 1]));
        }
    }

    void the_about_box_is_described_as_uic_builds_it() {
        QDialog window;
        Ui::AboutForm ui;
        ui.setupUi(&window);
        CompareControls(design::kAboutForm, window);
        QCOMPARE(design::kAboutForm.bounds.width, window.width());
        QCOMPARE(design::kAboutForm.bounds.height, window.height());
        QCOMPARE(design::kAboutForm.background, (design::Colour{192, 192, 192}));
        const auto version =
            std::find_if(design::kAboutForm.controls.begin(), design::kAboutForm.controls.end(),
                         [](const design::Control& c) { return c.name == "VersionLabel"; });
        // The iterator is dereferenced next, which is valid only if the label was found.
        QVERIFY(version != design::kAboutForm.controls.end());
        // CompareControls shows only that the two sides agree, and two empty strings would agree
        // as well. The literal pins the font itself.
        QCOMPARE(FontOf(version->font), QStringLiteral("Arial,29,bold"));
        QCOMPARE(Text(design::kAboutForm.caption), QStringLiteral("About Corvalin"));
    }
};

QTEST_MAIN(DesignDescriptionTest)
#include "design_description_test.moc"
