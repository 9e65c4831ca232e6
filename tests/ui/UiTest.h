#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include "Application_qt.h"
#include "Dispatch.h"
#include "Translator_qt.h"
#include "temporary_directory.h"

// What every window test stands on: the offscreen platform, a working directory of its own (the
// rate file is read and written there), the failures the windows report, and a watchdog for
// message boxes.
namespace corvalin::test {

// Chooses the offscreen platform unless the caller has chosen one, before the application starts.
void UseOffscreenPlatformUnlessChosen();

// The failures reported to it, each as the message box would show it.
class ReportLog {
  public:
    Report Sink();
    // The reports since the last call, oldest first.
    QStringList Take();

  private:
    QStringList texts_;
};

// The core tests' temporary working directory: the rate file is read and written there.
using testing_support::TemporaryWorkingDirectory;

// A message box would wait forever for a click that no test makes. The watchdog looks for one
// every few milliseconds, also inside the box's own event loop: a box that the test announced is
// handed to the test, any other is recorded and closed, so the test fails instead of hanging.
class ModalWatchdog : public QObject {
  public:
    ModalWatchdog();

    void ExpectBox(std::function<void(QMessageBox&)> handle) { expected_ = std::move(handle); }
    bool ExpectedBoxCame() const noexcept { return !expected_; }
    const QStringList& Unexpected() const noexcept { return unexpected_; }

  private:
    void Look();

    QTimer timer_;
    std::function<void(QMessageBox&)> expected_;
    QStringList unexpected_;
};

// The per-test fixture: a working directory, a report log and a watchdog, all fresh.
struct WindowTestFixture {
    TemporaryWorkingDirectory workingDirectory;
    ReportLog reports;
    ModalWatchdog watchdog;
};

// A window test object: each test function runs on a fresh fixture, and fails if a message box
// came that it did not announce.
class WindowTestCase : public QObject {
    Q_OBJECT

  protected:
    std::unique_ptr<WindowTestFixture> fixture_;

  private slots:
    void init();
    void cleanup();
};

// A key pressed and released as the keyboard sends it: each half goes to whichever control has the
// focus at that moment, so the release of a Tab lands in the control that the Tab moved into.
inline void KeyClickOnFocus(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}

// The program speaking the catalogue's language `code` (or English) while this lives, as the
// program's start leaves it: the language in use, and Qt asking the catalogue for every text. Made
// before the windows are, which take their texts when they are made.
class SpokenLanguage {
  public:
    explicit SpokenLanguage(std::string_view code);
    ~SpokenLanguage();

    SpokenLanguage(const SpokenLanguage&) = delete;
    SpokenLanguage& operator=(const SpokenLanguage&) = delete;

  private:
    CatalogueTranslator translator_;
};

// "en" and every language of the catalogue: the languages a test runs in.
QStringList EveryLanguage();

// A text in the language in use, as the catalogue gives it: one of a window design (its context
// the design's name) or one of Qt's own (its context Qt's class).
QString CatalogueText(std::string_view context, std::string_view english);

// The access key that `text` marks with '&' (the letter after a single '&'), or nothing.
QString AccessKey(const QString& text);

// A key with a letter on it, as the keyboard sends it with `modifiers`: its press and release to
// whichever control has the focus.
void KeyClickLetter(QChar letter, Qt::KeyboardModifiers modifiers);

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// A control of a window by its design name; a missing one ends the test run at once.
template <class Control>
Control& Find(const QObject& window, const char* name) {
    Control* const control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control named %s", name);
    return *control;
}

}  // namespace corvalin::test

// The main of a window test: offscreen unless told otherwise, then the test object's functions.
#define CORVALIN_UI_TEST_MAIN(TestObject)                   \
    int main(int argc, char* argv[]) {                      \
        corvalin::test::UseOffscreenPlatformUnlessChosen(); \
        QApplication application(argc, argv);               \
        QApplication::setQuitOnLastWindowClosed(false);     \
        corvalin::SetUpApplication();                       \
        TestObject test;                                    \
        return QTest::qExec(&test, argc, argv);             \
    }
