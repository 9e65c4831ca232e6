// The error report: its text and caption rules, and the real modal message box.
#include <memory>
#include <stdexcept>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>

#include "Corvalin10tU.h"
#include "ErrorReport.h"
#include "UiTest.h"

using corvalin::test::Find;

class ErrorReportTest : public corvalin::test::WindowTestCase {
    Q_OBJECT

  private:
  private slots:
    void a_full_stop_follows_a_message_whose_last_character_sorts_after_the_dot_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter") << "'-' is not a valid floating point value"
                                  << "'-' is not a valid floating point value.";
        QTest::newRow("a full stop already") << "Floating point overflow."
                                             << "Floating point overflow.";
        QTest::newRow("a digit") << "code 7"
                                 << "code 7.";
        QTest::newRow("'/' sorts after '.'") << "a/"
                                             << "a/.";
        QTest::newRow("'-' sorts before '.'") << "a-"
                                              << "a-";
        QTest::newRow("'!' sorts before '.'") << "done!"
                                              << "done!";
        QTest::newRow("a closing quote sorts before '.'") << "'abc'"
                                                          << "'abc'";
        QTest::newRow("a non-ASCII letter") << "caf\u00e9"
                                            << "caf\u00e9.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void a_full_stop_follows_a_message_whose_last_character_sorts_after_the_dot() {
        QFETCH(const QString, message);
        QFETCH(const QString, shown);
        QCOMPARE(QString::fromStdString(corvalin::WithFullStop(message.toStdString())), shown);
    }

    void the_caption_is_the_program_file_name_cut_at_its_first_dot_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no dot") << "/usr/bin/corvalin"
                                << "corvalin";
        QTest::newRow("an extension") << "C:/Tools/Corvalin.exe"
                                      << "Corvalin";
        QTest::newRow("upper case after the first") << "/opt/CORVALIN.App.bin"
                                                    << "Corvalin";
        QTest::newRow("a dot in the folder") << "/home/a.b/vat"
                                             << "vat";
        QTest::newRow("a leading dot") << "/tmp/.hidden"
                                       << "";
    }

    void the_caption_is_the_program_file_name_cut_at_its_first_dot() {
        QFETCH(const QString, executable);
        QFETCH(const QString, caption);
        QCOMPARE(corvalin::ApplicationTitle(executable), caption);
    }

    void a_failure_on_the_way_out_is_shown_in_a_modal_box_after_the_loop_has_ended() {
        corvalin::test::WriteFileBytes(QStringLiteral("Vat.dat"), "17.5\r\n");
        auto form = std::make_unique<corvalin::TMainForm>(corvalin::ErrorReport);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QLineEdit& rate = Find<QLineEdit>(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        QTest::keyClick(&rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&rate, Qt::Key_Delete);

        QTimer::singleShot(0, form.get(), [&form] { Find<QAction>(*form, "Exit1").trigger(); });
        QTimer overdue;
        connect(&overdue, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        overdue.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        overdue.stop();

        struct Seen {
            QString caption, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QMessageBox::StandardButtons buttons;
            bool modal = false;
        } seen;
        fixture_->watchdog.ExpectBox([&seen](QMessageBox& box) {
            seen = {box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                    box.isModal()};
            box.button(QMessageBox::Ok)->click();
        });
        form.reset();  // saving the rate fails here, and the report waits for its OK

        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(seen.text, QStringLiteral("'' is not a valid floating point value."));
        QCOMPARE(seen.caption, corvalin::ApplicationTitle(QCoreApplication::applicationFilePath()));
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
            seen = {box.parentWidget(), box.frameGeometry().center(),
                    QAccessible::queryAccessibleInterface(&box)->role(), box.isModal()};
            box.button(QMessageBox::Ok)->click();
        });
        corvalin::ErrorReport(std::runtime_error("Floating point overflow."));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(seen.parent, form.get());
        QVERIFY2((seen.centre - form->frameGeometry().center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("report centred at %1, %2")
                                .arg(seen.centre.x())
                                .arg(seen.centre.y())));
        QCOMPARE(seen.role, QAccessible::AlertMessage);
        QVERIFY(seen.modal);
    }

    void a_message_that_looks_like_markup_is_shown_as_typed() {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        fixture_->watchdog.ExpectBox([&](QMessageBox& box) {
            shown = box.text();
            format = box.textFormat();
            box.button(QMessageBox::Ok)->click();
        });
        corvalin::ErrorReport(std::runtime_error("'<b>5</b>' is not a valid floating point value"));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QCOMPARE(shown, QStringLiteral("'<b>5</b>' is not a valid floating point value."));
        QCOMPARE(format, Qt::PlainText);
    }
};

CORVALIN_UI_TEST_MAIN(ErrorReportTest)
#include "error_report_test.moc"
