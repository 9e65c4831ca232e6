// The error report: the real modal message box (its text and caption rules are the shell's,
// tested in tests/shell).
#include <memory>
#include <stdexcept>

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "Corvalin10tU.h"
#include "ErrorReport_qt.h"
#include "UiTest.h"

using corvalin::test::Find;

// A report blocks its caller until the box is closed, so each test hands the watchdog a handler
// before it provokes the report. The handler copies what it needs into locals, as the box is gone
// afterwards, and clicks OK. The checks follow outside it: a failed QVERIFY inside would return
// from the handler before the click and leave the box open.
class ErrorReportTest : public corvalin::test::WindowTestCase {
    Q_OBJECT

  private slots:
    void a_failure_on_the_way_out_is_shown_in_a_modal_box_after_the_loop_has_ended() {
        // The file starts with a known rate, so that the last check can tell whether the failed
        // save touched it.
        corvalin::test::WriteFileBytes(QStringLiteral("Vat.dat"), "17.5\r\n");
        auto form = std::make_unique<corvalin::TMainForm>(corvalin::ErrorReport);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QLineEdit& rate = Find<QLineEdit>(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        QTest::keyClick(&rate, Qt::Key_A, Qt::ControlModifier);
        // The box is now empty, which is the text the report later quotes as ''.
        QTest::keyClick(&rate, Qt::Key_Delete);

        // A timer of 0 ms fires only once exec() is running. Triggered before that, the exit would
        // have no loop to end.
        QTimer::singleShot(0, form.get(), [&form] { Find<QAction>(*form, "Exit1").trigger(); });
        QTimer overdue;
        // If Exit1 doesn't end the loop, this does after 5 seconds, and the 99 fails the
        // comparison with 0 instead of letting the test hang.
        connect(&overdue, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        overdue.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        // The modal box runs an event loop of its own, in which a timer still running could fire
        // and call exit().
        overdue.stop();

        struct Seen {
            QString caption, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QMessageBox::StandardButtons buttons;
            bool modal = false;
        } seen;
        // This has to come before the form is destroyed, because the box opens inside form.reset()
        // and nothing after that line runs until it is closed.
        fixture_->watchdog.ExpectBox([&seen](QMessageBox& box) {
            seen = {box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                    box.isModal()};
            box.button(QMessageBox::Ok)->click();
        });
        form.reset();  // saving the rate fails here, and the report waits for its OK

        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(seen.text, QStringLiteral("'' is not a valid floating point value."));
        QCOMPARE(seen.caption, QString::fromStdString(corvalin::ApplicationTitle(
                                   QCoreApplication::applicationFilePath().toStdString())));
        // Two empty captions would pass the comparison above, so this rules them out.
        QVERIFY(!seen.caption.isEmpty());
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.modal);
        QCOMPARE(corvalin::test::ReadFileBytes(QStringLiteral("Vat.dat")), QByteArray("17.5\r\n"));
    }

    void a_report_is_a_modal_alert_centred_over_the_main_window_whatever_window_is_active() {
        auto form = std::make_unique<corvalin::TMainForm>(corvalin::ErrorReport);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Another window has the keyboard, as when a report follows one just closed.
        QWidget other;
        // The centre of this window is near (675, 500), which is where a report placed over the
        // active window would appear.
        other.setGeometry(600, 450, 150, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        struct Seen {
            QWidget* parent = nullptr;
            QPoint centre;
            QAccessible::Role role = QAccessible::NoRole;
            bool modal = false;
        } seen;
        fixture_->watchdog.ExpectBox([&seen](QMessageBox& box) {
            // The parent is kept as a pointer and compared later, which works because the form
            // outlives the box.
            seen = {box.parentWidget(), box.frameGeometry().center(),
                    QAccessible::queryAccessibleInterface(&box)->role(), box.isModal()};
            box.button(QMessageBox::Ok)->click();
        });
        corvalin::ErrorReport(std::runtime_error("Floating point overflow."));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(seen.parent, form.get());
        // The distance is the sum of the horizontal and vertical offsets: 2 and 2 pixels pass, 3
        // and 2 don't. The small allowance covers rounding of the centres.
        QVERIFY2((seen.centre - form->frameGeometry().center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("report centred at %1, %2")
                                .arg(seen.centre.x())
                                .arg(seen.centre.y())));
        QCOMPARE(seen.role, QAccessible::AlertMessage);
        QVERIFY(seen.modal);
    }

    // A dialog's frame, as the About box asks for. What a window manager makes of it is its own:
    // openbox keeps a minimise button on every dialog, and with it a disabled maximise button.
    void a_report_asks_for_a_title_and_a_close_button_only() {
        Qt::WindowFlags flags;
        fixture_->watchdog.ExpectBox([&flags](QMessageBox& box) {
            flags = box.windowFlags();
            box.button(QMessageBox::Ok)->click();
        });
        corvalin::ErrorReport(std::runtime_error("Floating point overflow."));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        // The window type is a value within the masked bits, not one flag, and Qt::Dialog shares a
        // bit with Qt::Window. So the masked value is compared whole, while the hints below are
        // tested bit by bit.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }

    // A megabyte on the clipboard, as a mistaken copy of a whole document puts there: refused at
    // once, in a box that quotes its start and fits the screen.
    void a_refused_paste_of_a_megabyte_is_reported_at_once_in_a_box_that_fits_the_screen() {
        auto form = std::make_unique<corvalin::TMainForm>(corvalin::ErrorReport);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QLineEdit& price = Find<QLineEdit>(*form, "ExVatPriceBox");
        // The phrase has 12 characters, so the loop stops after 87382 rounds at 1048584
        // characters, just over 1024 * 1024. Its many numbers keep it from being read as a single
        // amount.
        QString megabyte;
        while (megabyte.size() < 1024 * 1024) megabyte += QStringLiteral("Total 12 34 ");
        QGuiApplication::clipboard()->setText(megabyte);

        struct Seen {
            QString text;
            QRect frame;
            QRect screen;
        } seen;
        fixture_->watchdog.ExpectBox([&seen](QMessageBox& box) {
            // The screen is asked for while the box is still open, and its available area leaves
            // out space reserved for panels.
            seen = {box.text(), box.frameGeometry(), box.screen()->availableGeometry()};
            box.button(QMessageBox::Ok)->click();
        });
        // keyClick returns only after the box has been closed, so the time covers reading the
        // clipboard, refusing the text, laying out the box and clicking OK.
        QElapsedTimer clock;
        clock.start();
        price.selectAll();
        QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
        const qint64 took = clock.elapsed();
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        qInfo("a refused paste of 1 MiB reported and closed in %lld ms", took);
        // A generous bound: the whole text once took seconds to lay out in the box.
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QVERIFY(seen.text.startsWith(
            QStringLiteral("The clipboard holds no single amount: 'Total 12 34 Total")));
        QVERIFY(seen.text.endsWith(QStringLiteral("…'.")));
        // The words before the quoted text take 39 characters and the ending "…'." takes 3, so a
        // message of at most 119 leaves up to 77 for the quotation.
        QVERIFY2(seen.text.size() < 120, qPrintable(seen.text));
        QVERIFY2(seen.screen.contains(seen.frame), qPrintable(QStringLiteral("a box of %1 x %2")
                                                                  .arg(seen.frame.width())
                                                                  .arg(seen.frame.height())));
        // The whole text was selected before the paste, so a "0" here shows that the refusal
        // didn't delete the selection either.
        QCOMPARE(price.text(), QStringLiteral("0"));
    }

    void a_message_that_looks_like_markup_is_shown_as_typed() {
        QString shown;
        // The starting value differs from the expected PlainText, so the check can't pass unless
        // the handler has set it.
        Qt::TextFormat format = Qt::AutoText;
        fixture_->watchdog.ExpectBox([&](QMessageBox& box) {
            shown = box.text();
            // text() gives back the same string whether or not it is rendered as markup, so the
            // format has to be checked too. Under AutoText, Qt could take the tags for rich text.
            format = box.textFormat();
            box.button(QMessageBox::Ok)->click();
        });
        // The message is passed without a full stop and expected with one, while the overflow
        // messages above already end in theirs.
        corvalin::ErrorReport(std::runtime_error("'<b>5</b>' is not a valid floating point value"));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(shown, QStringLiteral("'<b>5</b>' is not a valid floating point value."));
        QCOMPARE(format, Qt::PlainText);
    }
};

CORVALIN_UI_TEST_MAIN(ErrorReportTest)
#include "error_report_test.moc"
