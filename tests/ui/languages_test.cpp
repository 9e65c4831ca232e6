// The windows in every language of the catalogue, and in English: the texts they show are the
// catalogue's, each shows whole, the reports read in the language, and the access keys work with
// the letters the language marks. Every test takes the language as its first column.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "AboutU.h"
#include "Catalogue.h"
#include "ConversionFailure.h"
#include "Corvalin10tU.h"
#include "Designs.h"
#include "ErrorReport_qt.h"
#include "Errors.h"
#include "MainWindow.h"
#include "ProgramTitle.h"
#include "ReportText.h"
#include "Translator_qt.h"
#include "UiTest.h"

using corvalin::TAboutForm;
using corvalin::TMainForm;
using corvalin::test::AccessKey;
using corvalin::test::CatalogueText;
using corvalin::test::Find;

namespace {

namespace design = corvalin::design;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString MainText(std::string_view english) {
    return CatalogueText(design::kMainForm.name, english);
}
QString AboutText(std::string_view english) {
    return CatalogueText(design::kAboutForm.name, english);
}

// The width `text` takes in `widget`'s font, its access key's '&' not counted.
int TextWidth(const QWidget& widget, const QString& text) {
    return QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, text).width();
}

QString Geometry(const QRect& rect) {
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// A label as a failure names it, and whether its text fits it (a fault added to `wrong` where not).
struct MeasuredLabel {
    QString name;
    int needed;
};
MeasuredLabel Measured(const QLabel& label, QStringList& wrong) {
    const QRect at = label.geometry();
    const QString name = label.objectName() + QStringLiteral(" \"") + label.text() +
                         QStringLiteral("\" at ") + Geometry(at);
    const int needed = TextWidth(label, label.text());
    if (needed > label.contentsRect().width())
        wrong << QStringLiteral("%1 needs %2 pixels").arg(name).arg(needed);
    return {name, needed};
}

// A note's text as it shows it: its lines as typed, where toPlainText() would put a plain space
// for a no-break space (the French put one before a colon).
QString NoteText(const QPlainTextEdit& note) {
    QStringList lines;
    for (QTextBlock block = note.document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines.join(u'\n');
}

// Qt's own texts of one of its classes, in the language in use.
QStringList QtTextsOf(const char* context) {
    QStringList texts;
    for (const corvalin::QtText& text : corvalin::QtOwnTexts()) {
        if (qstrcmp(text.context, context) == 0) texts << CatalogueText(context, text.english);
    }
    return texts;
}

// What is wrong with a context menu's texts: each command must read as one of `words` (Qt's texts
// of the control's class, in the language), and its key as the catalogue writes Qt's key names.
QStringList WrongMenuTexts(const QMenu& menu, const QStringList& words) {
    const QStringList keyNames = QtTextsOf("QShortcut");
    QStringList wrong;
    QStringList seen;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        const QString text = action->text();
        const QString word = text.section(u'\t', 0, 0);
        seen << word;
        if (!words.contains(word)) wrong << QStringLiteral("the command \"%1\"").arg(text);
        // A key: key names joined by '+', each the catalogue's, the last maybe a letter.
        QString key = text.section(u'\t', 1);
        for (bool more = !key.isEmpty(); more;) {
            more = false;
            for (const QString& name : keyNames) {
                if (key.startsWith(name + u'+')) {
                    key = key.mid(name.size() + 1);
                    more = true;
                }
            }
        }
        if (key.size() > 1 && !keyNames.contains(key))
            wrong << QStringLiteral("the key of \"%1\"").arg(text);
    }
    for (const QString& word : words) {
        if (!seen.contains(word)) wrong << QStringLiteral("no command \"%1\"").arg(word);
    }
    return wrong;
}

// A context menu as the control makes it on a right click, owned here.
template <class Control>
std::unique_ptr<QMenu> ContextMenu(Control& control) {
    return std::unique_ptr<QMenu>(control.createStandardContextMenu());
}

// Whether the keyboard is in `box` (a drop-down's own edit field counts as the drop-down).
bool HasKeyboard(const QWidget& box) {
    const QWidget* const focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &box || box.isAncestorOf(focus));
}

void TypeOver(QLineEdit& box, const QString& text) {
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, text);
}

}  // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<corvalin::test::WindowTestFixture> fixture_;
    std::unique_ptr<corvalin::test::SpokenLanguage> language_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TAboutForm> aboutForm_;

    // Every test is a table of the languages; the windows are made once the language is chosen,
    // with the reports of the program itself.
    static void Languages() {
        QTest::addColumn<QString>("language");
        for (const QString& code : corvalin::test::EveryLanguage()) {
            QTest::newRow(qPrintable(code)) << code;
        }
    }

    void ShowWindows() {
        QFETCH(const QString, language);
        language_ = std::make_unique<corvalin::test::SpokenLanguage>(language.toStdString());
        QCOMPARE(FromUtf8(corvalin::LanguageInUse()), language);
        mainForm_ = std::make_unique<TMainForm>(corvalin::ErrorReport);
        mainForm_->SetAboutForm([this]() -> TAboutForm& {
            aboutForm_ = std::make_unique<TAboutForm>();
            return *aboutForm_;
        });
        mainForm_->show();
        QVERIFY(QTest::qWaitForWindowActive(mainForm_.get()));
    }

    TAboutForm& ShowAbout() {
        Find<QAction>(*mainForm_, "About1").trigger();
        if (!QTest::qWaitForWindowExposed(aboutForm_.get())) qWarning("the About box never showed");
        aboutForm_->repaint();
        return *aboutForm_;
    }

    // The report the next steps open: its text and its button's, once it is closed.
    struct Seen {
        QString text;
        QString button;
    };
    template <class Steps>
    Seen ReportOf(Steps steps) {
        Seen seen;
        fixture_->watchdog.ExpectBox([&seen](QMessageBox& box) {
            seen = {box.text(), box.button(QMessageBox::Ok)->text()};
            box.button(QMessageBox::Ok)->click();
        });
        steps();
        if (!QTest::qWaitFor([this] { return fixture_->watchdog.ExpectedBoxCame(); }))
            qWarning("no report came");
        return seen;
    }

    // A report of `failure` as the language writes it: the catalogue's sentence, and, where the
    // catalogue translates the wording, not the English one.
    static void VerifyReport(const Seen& seen, const corvalin::Exception& failure) {
        const QString sentence =
            FromUtf8(corvalin::WithFullStop(corvalin::TranslatedSentence(failure)));
        QCOMPARE(seen.text, sentence);
        if (corvalin::Translation({}, failure.Wording())) {
            QVERIFY2(seen.text != FromUtf8(corvalin::WithFullStop(failure.what())),
                     qPrintable(seen.text));
        }
        QCOMPARE(seen.button, CatalogueText("QPlatformTheme", "OK"));
    }

  private slots:
    void init() { fixture_ = std::make_unique<corvalin::test::WindowTestFixture>(); }

    void cleanup() {
        aboutForm_.reset();
        mainForm_.reset();
        language_.reset();
        const QStringList unexpected = fixture_->watchdog.Unexpected();
        fixture_.reset();
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable("unexpected message box: " + unexpected.join(" | ")));
    }

    void the_main_window_shows_the_catalogues_texts_data() { Languages(); }
    void the_main_window_shows_the_catalogues_texts() {
        ShowWindows();
        QCOMPARE(mainForm_->windowTitle(), FromUtf8(corvalin::ProgramTitle()));
        for (const design::Control& control : design::kMainForm.controls) {
            const QWidget& widget = Find<QWidget>(*mainForm_, control.name.data());
            if (control.kind == design::Kind::Label) {
                QCOMPARE(static_cast<const QLabel&>(widget).text(), MainText(control.text));
            }
            if (!control.accessibleName.empty()) {
                QCOMPARE(widget.accessibleName(), MainText(control.accessibleName));
            }
        }
        for (const design::Menu& menu : design::kMainForm.menu) {
            QCOMPARE(Find<QMenu>(*mainForm_, menu.name.data()).title(), MainText(menu.title));
            for (const design::MenuItem& item : menu.items) {
                QCOMPARE(Find<QAction>(*mainForm_, item.name.data()).text(), MainText(item.text));
            }
        }
    }

    // Each label shows its whole text, and stays in its column: it crosses no frame line, and its
    // text covers no other control.
    void every_label_of_the_main_window_shows_whole_in_its_column_data() { Languages(); }
    void every_label_of_the_main_window_shows_whole_in_its_column() {
        ShowWindows();
        const QWidget& client = *mainForm_->centralWidget();
        const auto lines = corvalin::MainWindow::FramePath(client.width());
        QStringList wrong;
        for (const QLabel* label : client.findChildren<QLabel*>()) {
            const QRect at = label->geometry();
            const QString name = Measured(*label, wrong).name;
            if (!client.rect().contains(at)) wrong << name + QStringLiteral(" leaves the window");
            for (const corvalin::Line& line : lines) {
                const bool vertical = line.from.x == line.to.x;
                if (vertical && at.left() <= line.from.x && line.from.x <= at.right() &&
                    at.top() <= std::max(line.from.y, line.to.y) &&
                    std::min(line.from.y, line.to.y) <= at.bottom()) {
                    wrong << name + QStringLiteral(" crosses the frame line at x = %1")
                                        .arg(line.from.x);
                }
            }
            // What the label draws: its text, where its alignment puts it; a space at its end
            // draws nothing.
            const QRect inked = QStyle::alignedRect(
                label->layoutDirection(), label->alignment(),
                QSize(TextWidth(*label, label->text().trimmed()), label->contentsRect().height()),
                label->contentsRect().translated(at.topLeft()));
            for (const QWidget* other : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != label && other->isVisible() && other->geometry().intersects(inked)) {
                    wrong << name + QStringLiteral(" covers ") + other->objectName() +
                                 QStringLiteral(" at ") + Geometry(other->geometry());
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void the_about_box_shows_the_catalogues_texts_data() { Languages(); }
    void the_about_box_shows_the_catalogues_texts() {
        ShowWindows();
        TAboutForm& about = ShowAbout();
        QCOMPARE(about.windowTitle(), AboutText(design::kAboutForm.caption));
        QCOMPARE(Find<QLabel>(about, "ProgramLabel").text(), FromUtf8(corvalin::ProgramTitle()));
        QCOMPARE(Find<QLabel>(about, "VersionLabel").text(), FromUtf8(corvalin::VersionLine()));
        for (const design::Control& control : design::kAboutForm.controls) {
            const QWidget& widget = Find<QWidget>(about, control.name.data());
            switch (control.kind) {
                case design::Kind::Label:
                    if (control.name != "ProgramLabel" && control.name != "VersionLabel" &&
                        !control.text.empty()) {
                        QCOMPARE(static_cast<const QLabel&>(widget).text(),
                                 AboutText(control.text));
                    }
                    break;
                case design::Kind::Memo:
                    QCOMPARE(NoteText(static_cast<const QPlainTextEdit&>(widget)),
                             AboutText(control.text));
                    break;
                case design::Kind::Button:
                    QCOMPARE(static_cast<const QPushButton&>(widget).text(),
                             AboutText(control.text));
                    break;
                default:
                    break;
            }
            if (!control.accessibleName.empty()) {
                QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget))
                             ->text(QAccessible::Name),
                         AboutText(control.accessibleName));
            }
        }
    }

    // Every label's text whole inside the box (the two centred lines across its width), the
    // button's inside its face, and the note's lines inside its height.
    void every_text_of_the_about_box_shows_whole_data() { Languages(); }
    void every_text_of_the_about_box_shows_whole() {
        ShowWindows();
        TAboutForm& about = ShowAbout();
        const QRect box = about.rect();
        QStringList wrong;
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;  // the logo
            const QRect at = label->geometry();
            const auto [name, needed] = Measured(*label, wrong);
            if (label->alignment() & Qt::AlignHCenter) {
                if (needed > box.width())
                    wrong << QStringLiteral("%1 needs %2 pixels of a box %3 wide")
                                 .arg(name)
                                 .arg(needed)
                                 .arg(box.width());
            } else if (!box.contains(at)) {
                wrong << name + QStringLiteral(" leaves the box");
            }
        }
        const auto& close = Find<QPushButton>(about, "CloseButton");
        QStyleOptionButton option;
        option.initFrom(&close);
        option.text = close.text();
        const int face =
            close.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &close).width();
        if (TextWidth(close, close.text()) > face || !box.contains(close.geometry())) {
            wrong << QStringLiteral("the button \"%1\" needs %2 of %3 pixels")
                         .arg(close.text())
                         .arg(TextWidth(close, close.text()))
                         .arg(face);
        }
        // The note ends in a line break: the empty line after it needs no room.
        const auto& note = Find<QPlainTextEdit>(about, "Memo1");
        QTextCursor end(note.document());
        end.movePosition(QTextCursor::End);
        while (end.block().text().isEmpty() && end.block().previous().isValid()) {
            end.movePosition(QTextCursor::PreviousBlock);
            end.movePosition(QTextCursor::EndOfBlock);
        }
        const int bottom = note.cursorRect(end).bottom();
        if (bottom >= note.viewport()->height()) {
            int lines = 0;
            for (QTextBlock block = note.document()->begin(); block.isValid();
                 block = block.next()) {
                lines += block.layout()->lineCount();
            }
            wrong << QStringLiteral("the note's %1 lines reach %2 pixels down, in %3 pixels")
                         .arg(lines)
                         .arg(bottom + 1)
                         .arg(note.viewport()->height());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // An overflow's report and a refused paste's, both as the program shows them.
    void the_reports_read_in_the_language_data() { Languages(); }
    void the_reports_read_in_the_language() {
        ShowWindows();
        auto& price = Find<QLineEdit>(*mainForm_, "ExVatPriceBox");
        auto& quantity = *Find<QComboBox>(*mainForm_, "QtyCombo").lineEdit();
        TypeOver(quantity, QStringLiteral("5"));
        // Five times the price is beyond the largest amount.
        const Seen overflow = ReportOf([&] { TypeOver(price, QStringLiteral("1e308")); });
        VerifyReport(overflow, corvalin::EOverflow());

        QGuiApplication::clipboard()->setText(QStringLiteral("12 34"));
        const Seen paste = ReportOf([&] {
            price.setFocus();
            price.selectAll();
            QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
        });
        VerifyReport(paste, corvalin::ENoSingleAmount(
                                corvalin::Translatable("The clipboard holds no single amount: %1."),
                                {{corvalin::QuotedStart("12 34")}}));
    }

    // Alt with the letter a label marks takes the keyboard to the box it names, and with the
    // letter of a menu's title opens that menu; no two of them share a letter.
    void the_access_keys_of_the_language_work_data() { Languages(); }
    void the_access_keys_of_the_language_work() {
        ShowWindows();
        QStringList keys;
        for (const QLabel* label : mainForm_->findChildren<QLabel*>()) {
            if (label->buddy() == nullptr) continue;
            const QString key = AccessKey(label->text());
            QVERIFY2(!key.isEmpty(), qPrintable(label->text()));
            keys << key.toUpper();
            corvalin::test::KeyClickLetter(key.front(), Qt::AltModifier);
            QVERIFY2(HasKeyboard(*label->buddy()),
                     qPrintable(
                         QStringLiteral("Alt+%1 of \"%2\" left the keyboard in %3")
                             .arg(key, label->text(), QApplication::focusWidget()->objectName())));
        }
        for (const design::Menu& designed : design::kMainForm.menu) {
            QMenu* const menu = &Find<QMenu>(*mainForm_, designed.name.data());
            const QString key = AccessKey(menu->title());
            QVERIFY2(!key.isEmpty(), qPrintable(menu->title()));
            keys << key.toUpper();
            corvalin::test::KeyClickLetter(key.front(), Qt::AltModifier);
            QTRY_VERIFY2(menu->isVisible(),
                         qPrintable(QStringLiteral("Alt+%1 of \"%2\"").arg(key, menu->title())));
            menu->close();
            QTRY_VERIFY(!menu->isVisible());
        }
        QStringList once = keys;
        once.removeDuplicates();
        QVERIFY2(once.size() == keys.size(), qPrintable(keys.join(u' ')));
    }

    // Qt's own words in the boxes' and the note's context menus are the catalogue's: the texts
    // the catalogue holds for Qt are the ones Qt asks for.
    void the_context_menus_show_the_catalogues_words_for_qts_own_data() { Languages(); }
    void the_context_menus_show_the_catalogues_words_for_qts_own() {
        ShowWindows();
        const auto menu = ContextMenu(Find<QLineEdit>(*mainForm_, "ExVatPriceBox"));
        const QStringList wrongInBox = WrongMenuTexts(*menu, QtTextsOf("QLineEdit"));
        QVERIFY2(wrongInBox.isEmpty(), qPrintable(wrongInBox.join(QStringLiteral("; "))));
        const auto noteMenu = ContextMenu(Find<QPlainTextEdit>(ShowAbout(), "Memo1"));
        const QStringList wrongInNote = WrongMenuTexts(*noteMenu, QtTextsOf("QWidgetTextControl"));
        QVERIFY2(wrongInNote.isEmpty(), qPrintable(wrongInNote.join(QStringLiteral("; "))));
    }
};

CORVALIN_UI_TEST_MAIN(LanguagesTest)
#include "languages_test.moc"
