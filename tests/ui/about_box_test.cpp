// The About box as the main window's About command shows it.
#include <memory>

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AboutU.h"
#include "Application_qt.h"
#include "Corvalin10tU.h"
#include "Designs.h"
#include "UiTest.h"
#include "Version.h"

using corvalin::TAboutForm;
using corvalin::TMainForm;
using corvalin::test::Find;

namespace {

// What the tests compare of a label, copied at one moment so that later layout changes do not
// alter it.
struct Line {
    QString text;
    QRect geometry;
    Qt::Alignment alignment;
};

Line Read(const QLabel& label) {
    return {label.text(), label.geometry(), label.alignment()};
}

// Lets the box paint, as it does once it is on screen.
void Paint(QWidget& box) {
    // In a helper, a failed QVERIFY marks the test as failed but returns only from the helper; the
    // calling test runs on.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Unlike update(), repaint() paints before it returns, so whatever the box arranges while
    // painting is in place for the next check.
    box.repaint();
}

}  // namespace

// Tests the main window and the About box together, both made anew for each test function and each
// data row. Most tests open the box through the main window's command, let it paint and then read
// its controls. Failures that the forms report collect in the fixture's log, which cleanup
// requires to be empty.
class AboutBoxTest : public QObject {
    Q_OBJECT

  private:
    // Declared first and so destroyed last: both forms hold a sink that writes into this fixture's
    // log.
    std::unique_ptr<corvalin::test::WindowTestFixture> fixture_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TAboutForm> aboutForm_;

    QLabel& Label(const char* name) { return Find<QLabel>(*aboutForm_, name); }
    // Goes through the main window's action instead of showing the box directly, so the form
    // handed to SetAboutForm is tested along with it.
    void About() { Find<QAction>(*mainForm_, "About1").trigger(); }

    // Expects a box that has been painted since it was opened: before that the labels still have
    // the size of their texts. The version line is compared with the main window's own text, so
    // the main window must be alive.
    void VerifyCentredLines() {
        // Both lines span 400 pixels centred on the 392-pixel box: 392 / 2 - 200 = -4.
        const Line program = Read(Label("ProgramLabel"));
        QCOMPARE(program.text,
                 QStringLiteral("Corvalin - v") + QLatin1String(corvalin::kVersionNumber));
        QCOMPARE(program.geometry.x(), -4);
        QCOMPARE(program.geometry.width(), 400);
        QVERIFY(program.alignment & Qt::AlignHCenter);
        const Line version = Read(Label("VersionLabel"));
        QCOMPARE(version.text, mainForm_->VersionText());
        QCOMPARE(version.geometry.x(), -4);
        QCOMPARE(version.geometry.width(), 400);
        QVERIFY(version.alignment & Qt::AlignHCenter);
    }

  private slots:
    void init() {
        // The fixture comes first because both forms take their sink from it, and the box must
        // exist before the main window is given a reference to it.
        fixture_ = std::make_unique<corvalin::test::WindowTestFixture>();
        mainForm_ = std::make_unique<TMainForm>(fixture_->reports.Sink());
        aboutForm_ = std::make_unique<TAboutForm>(fixture_->reports.Sink());
        mainForm_->SetAboutForm(*aboutForm_);
        mainForm_->show();
        // Keyboard focus belongs to the active window, so the tests start only once this one is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(mainForm_.get()));
    }

    void cleanup() {
        // The forms go before the log is read, so a failure reported during their destruction
        // counts too, and before the fixture they report into. The checks stand last because a
        // failing one returns at once and would leave the rest undone.
        aboutForm_.reset();
        mainForm_.reset();
        const QStringList reports = fixture_->reports.Take();
        const QStringList unexpected = fixture_->watchdog.Unexpected();
        fixture_.reset();
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(" | ")));
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable("unexpected message box: " + unexpected.join(" | ")));
    }

    // The contact note is text to read and copy: Tab leaves it as it is, typing changes nothing.
    void tab_in_the_contact_note_writes_nothing_into_it() {
        About();
        QVERIFY(QTest::qWaitForWindowExposed(aboutForm_.get()));
        auto& note = Find<QPlainTextEdit>(*aboutForm_, "Memo1");
        const QString written = note.toPlainText();
        note.setFocus();
        QVERIFY(note.isReadOnly());
        QTest::keyClick(&note, Qt::Key_Tab);
        // Sent to the note itself, so it arrives there even if the Tab has moved the focus on.
        QTest::keyClicks(&note, "x");
        QCOMPARE(note.toPlainText(), written);
        // The comparison shows only that nothing changed; this also rules out a tab that was in
        // the text from the start.
        QVERIFY(!written.contains(QLatin1Char('\t')));
    }

    void is_created_hidden_with_its_design_the_logo_and_the_program_icon() {
        QVERIFY(!aboutForm_->isVisible());
        QCOMPARE(aboutForm_->windowTitle(), QStringLiteral("About Corvalin"));
        const corvalin::design::Bounds& designed = corvalin::design::kAboutForm.bounds;
        QCOMPARE(aboutForm_->size(), QSize(designed.width, designed.height));
        // Equal limits mean that the user cannot resize the box.
        QCOMPARE(aboutForm_->minimumSize(), aboutForm_->maximumSize());
        // The list stands in parentheses because the macro would otherwise split it at its commas.
        QCOMPARE(corvalin::ProgramIcon().availableSizes(),
                 (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
        QVERIFY(Label("Label3").text().startsWith(QStringLiteral("Web: ")));
        QVERIFY(Label("Label4").text().startsWith(QStringLiteral("Email: ")));
    }

    void the_about_command_shows_the_title_and_version_sized_to_them_then_centred_by_the_paint() {
        About();
        QVERIFY(aboutForm_->isVisible());
        QVERIFY(!aboutForm_->isModal());
        // New captions shrink or grow the labels to their texts at their design left edges.
        for (const auto& [name, left] : {std::pair{"ProgramLabel", 126}, {"VersionLabel", 143}}) {
            const QLabel& label = Label(name);
            // These places hold only until the first paint, after which both labels start at -4
            // and are 400 wide, so this check has to come before Paint.
            QCOMPARE(label.x(), left);
            QCOMPARE(label.size(), label.sizeHint());
        }
        Paint(*aboutForm_);
        VerifyCentredLines();
        QVERIFY(Find<QPushButton>(*aboutForm_, "CloseButton").hasFocus());
        // The main window stays usable while the box is shown.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Close is the default button: Enter, Space and Escape each close the box, and the note shows
    // no caret when Tab reaches it.
    void enter_space_and_escape_close_the_box_by_its_default_button_data() {
        // Qt Test runs the function of the same name without "_data" once for each row, with init
        // and cleanup around every run.
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Escape") << Qt::Key_Escape;
    }

    void enter_space_and_escape_close_the_box_by_its_default_button() {
        QFETCH(const Qt::Key, key);
        About();
        auto& close = Find<QPushButton>(*aboutForm_, "CloseButton");
        QCOMPARE(close.text(), QStringLiteral("Close"));
        QVERIFY(close.isDefault());
        QTest::keyClick(&close, key);
        // Polls, as the box may close a turn of the event loop after the key.
        QTRY_VERIFY(!aboutForm_->isVisible());
        About();
        // Reopening must put the focus back on Close. The box's own focusWidget() is asked
        // because, unlike hasFocus(), it does not depend on the box being the active window.
        QCOMPARE(aboutForm_->focusWidget(), &close);
        QTest::keyClick(&close, Qt::Key_Tab);
        auto& note = Find<QPlainTextEdit>(*aboutForm_, "Memo1");
        QCOMPARE(aboutForm_->focusWidget(), &note);
        // A caret of width 0 is not drawn, though the note can still take the focus.
        QCOMPARE(note.cursorWidth(), 0);
    }

    void closing_the_box_hides_it_and_about_shows_it_again_with_the_same_texts() {
        About();
        Paint(*aboutForm_);
        QVERIFY(aboutForm_->close());
        QVERIFY(!aboutForm_->isVisible());

        About();
        QVERIFY(aboutForm_->isVisible());
        // The second showing must end in the same centred state as the first, so it is painted and
        // checked again.
        Paint(*aboutForm_);
        VerifyCentredLines();
    }

    void about_while_the_box_is_shown_leaves_it_where_it_is_and_changes_nothing() {
        About();
        Paint(*aboutForm_);
        aboutForm_->move(300, 260);
        // Read back instead of assuming (300, 260), since the window system may adjust a requested
        // position.
        const QPoint placed = aboutForm_->pos();

        About();
        QCOMPARE(aboutForm_->pos(), placed);
        // Paint is not called again here: the lines must still be centred, not back at their
        // design left edges of 126 and 143.
        VerifyCentredLines();
    }

    // Runs at scale 1 and, under QT_SCALE_FACTOR=2, at twice the scale (see CMakeLists.txt).
    void the_logo_is_drawn_in_the_device_pixels_of_the_screen_it_is_shown_on() {
        QVERIFY(Label("Image1").pixmap().isNull());  // decoded only when the box is first shown
        About();
        Paint(*aboutForm_);
        const QPixmap logo = Label("Image1").pixmap();
        const qreal ratio = aboutForm_->devicePixelRatioF();
        QCOMPARE(logo.devicePixelRatio(), ratio);
        QCOMPARE(logo.deviceIndependentSize(), QSizeF(297, 57));
        // At ratio 2 the logo has 594 x 114 pixels of its own and still covers 297 x 57 in layout
        // units.
        QCOMPARE(logo.size(), (QSizeF(297, 57) * ratio).toSize());
        // Not a small picture blown up: the 2x picture has detail of its own between the pixels
        // that the 1x one has.
        if (ratio >= 2) {
            const QImage sharp = logo.toImage();
            // The 1x picture is enlarged by repeating its pixels and brought to the same size and
            // format as the logo. Images that differ in either compare as unequal, which would let
            // the check below pass without any difference in detail.
            const QImage blown =
                QImage(QStringLiteral(":/logo.png"))
                    .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .convertToFormat(sharp.format());
            QVERIFY(sharp != blown);
        }
    }

    void escape_and_the_close_button_hide_the_box_and_about_brings_it_back_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the close button") << false;
    }

    void escape_and_the_close_button_hide_the_box_and_about_brings_it_back() {
        QFETCH(const bool, byEscape);
        About();
        // The Escape below goes to whichever control has the focus, so the box has to be active
        // before it is sent.
        QVERIFY(QTest::qWaitForWindowActive(aboutForm_.get()));
        if (byEscape) {
            corvalin::test::KeyClickOnFocus(Qt::Key_Escape);
        } else {
            // close() sends the box a close event, as the title bar's button does.
            QVERIFY(aboutForm_->close());
        }
        QVERIFY(!aboutForm_->isVisible());
        About();
        QVERIFY(aboutForm_->isVisible());
    }

    void the_box_asks_for_a_title_and_a_close_button_only_and_comes_back_when_minimised() {
        const Qt::WindowFlags flags = aboutForm_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // With this hint Qt adds no title bar buttons by default, so only those asked for by their
        // own flags appear.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Window types share bits, so the whole masked value is compared; testing for the bits of
        // Qt::Dialog alone would accept other types too.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);

        About();
        aboutForm_->showMinimized();
        QVERIFY(aboutForm_->isMinimized());
        About();
        // A minimised window still counts as visible in Qt, so isVisible() could not show that the
        // command restored it.
        QVERIFY(!aboutForm_->isMinimized());
    }

    void a_screen_reader_finds_a_dialog_named_by_its_caption_and_names_for_its_logo_and_note() {
        About();
        Paint(*aboutForm_);
        // Qt owns the interface it returns; the test must not delete it.
        QAccessibleInterface* const box = QAccessible::queryAccessibleInterface(aboutForm_.get());
        QCOMPARE(box->role(), QAccessible::Dialog);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("About Corvalin"));
        for (const auto& [control, name] :
             {std::pair{"Image1", "Corvalin logo"}, std::pair{"Memo1", "Contact note"}}) {
            // Looked up as a plain QWidget because one is a label and the other a text edit.
            QWidget* const widget = &Find<QWidget>(*aboutForm_, control);
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                     QString::fromLatin1(name));
        }
    }

    // The program makes its About box when the command is first given, and only then: a start
    // pays nothing for it. The box made is the one shown, again at the next command.
    void a_box_made_when_first_asked_for_is_made_once_and_shown() {
        // The main window from init already has a box, so a new one replaces it. The old window
        // goes first, and only then the box it refers to.
        mainForm_ = std::make_unique<TMainForm>(fixture_->reports.Sink());
        aboutForm_.reset();
        int made = 0;
        // The lambda refers to the local counter, so the main window must not call it after this
        // function returns; cleanup only destroys the window. The box it makes stays owned by
        // aboutForm_, which keeps the returned reference valid.
        mainForm_->SetAboutForm([&]() -> TAboutForm& {
            ++made;
            aboutForm_ = std::make_unique<TAboutForm>(fixture_->reports.Sink());
            return *aboutForm_;
        });
        mainForm_->show();
        QVERIFY(QTest::qWaitForWindowActive(mainForm_.get()));
        // Still zero after the main window is shown and active: only the command may make the box.
        QCOMPARE(made, 0);
        About();
        QCOMPARE(made, 1);
        QVERIFY(QTest::qWaitForWindowExposed(aboutForm_.get()));
        VerifyCentredLines();
        aboutForm_->close();
        QTRY_VERIFY(!aboutForm_->isVisible());
        About();
        QCOMPARE(made, 1);
        QVERIFY(QTest::qWaitForWindowExposed(aboutForm_.get()));
    }

    void no_label_of_the_box_is_clipped() {
        About();
        Paint(*aboutForm_);
        for (const QLabel* label : aboutForm_->findChildren<QLabel*>()) {
            const QSize needed = label->sizeHint();
            QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                     qPrintable(label->objectName()));
            // The centred lines are excused because they are wider than the box: they run from -4
            // to 395, while the box covers 0 to 391. Their texts are still held to the size check
            // above.
            QVERIFY2(QRect(QPoint(0, 0), aboutForm_->size()).contains(label->geometry()) ||
                         label->alignment() & Qt::AlignHCenter,
                     qPrintable(label->objectName()));
        }
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be
// included after it, where the class is known.
CORVALIN_UI_TEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
