/*
 * Holds what the window tests share: each test gets a fresh fixture, reported failures collect as
 * texts, and a timer polls for message boxes. A box is either passed to the handler set beforehand
 * or recorded and closed, and cleanup turns the record into a failure. The language helpers change
 * state of the whole program, which SpokenLanguage sets back to English when it ends.
 */
#include "UiTest.h"

#include <QFile>

#include "Catalogue.h"
#include "ErrorReport_qt.h"

namespace corvalin::test {

void WindowTestCase::init() {
    fixture_ = std::make_unique<WindowTestFixture>();
}

void WindowTestCase::cleanup() {
    // Copied before the fixture goes. The check comes last because QVERIFY2 returns on failure and
    // would skip the teardown.
    const QStringList unexpected = fixture_->watchdog.Unexpected();
    fixture_.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable("unexpected message box: " + unexpected.join(" | ")));
}

void UseOffscreenPlatformUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

Report ReportLog::Sink() {
    // The callable holds a pointer to this log, so it must not be called once the log is gone.
    return [this](const std::exception& failure) {
        texts_.append(QString::fromStdString(WithFullStop(failure.what())));
    };
}

QStringList ReportLog::Take() {
    return std::exchange(texts_, {});
}

ModalWatchdog::ModalWatchdog() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::Look);
    timer_.start(20);
}

void ModalWatchdog::Look() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* const box = qobject_cast<QMessageBox*>(window);
        if (box == nullptr || !box->isVisible()) continue;
        if (expected_) {
            // Emptied before the handler runs, so the handler can announce a further box; one
            // announcement covers one box.
            std::exchange(expected_, {})(*box);
        } else {
            unexpected_.append(box->text());
            box->done(0);
        }
    }
}

SpokenLanguage::SpokenLanguage(std::string_view code) {
    UseLanguage(code);
    // English is the source text and needs no translator; the destructor's removal then does
    // nothing.
    if (LanguageInUse() != kEnglish) QCoreApplication::installTranslator(&translator_);
}

SpokenLanguage::~SpokenLanguage() {
    QCoreApplication::removeTranslator(&translator_);
    UseLanguage(kEnglish);
}

QStringList EveryLanguage() {
    QStringList codes{QString::fromUtf8(kEnglish.data(), static_cast<qsizetype>(kEnglish.size()))};
    for (const CatalogueLanguage& language : CatalogueLanguages()) {
        codes << QString::fromUtf8(language.code.data(),
                                   static_cast<qsizetype>(language.code.size()));
    }
    return codes;
}

QString CatalogueText(std::string_view context, std::string_view english) {
    const std::string_view text = Translated(context, english);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString AccessKey(const QString& text) {
    // For "R&&D &Off", i = 1 meets the pair and skips it, then i = 5 gives "O". A lone '&' at the
    // end has no letter and is not reached.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text.mid(i + 1, 1);
        ++i;  // "&&" is an ampersand shown
    }
    return {};
}

void KeyClickLetter(QChar letter, Qt::KeyboardModifiers modifiers) {
    // A letter's key code is its capital's code point, in Latin-1 and beyond.
    QTest::keyClick(static_cast<QWidget*>(nullptr),
                    static_cast<Qt::Key>(letter.toUpper().unicode()), modifiers);
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

}  // namespace corvalin::test
