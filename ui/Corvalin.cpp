// The program's entry: starts the application, creates the main window (the About box when it is
// first asked for), runs the event loop until the main window is closed, and destroys the windows
// in the reverse order, the main window last, whose destruction saves the rate. SIGTERM, SIGINT
// and SIGHUP take the same way out.
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>

#include "AboutU.h"
#include "Application_qt.h"
#include "Corvalin10tU.h"
#include "Dispatch.h"
#include "DisplayCheck_qt.h"
#include "ErrorReport_qt.h"
#include "QuitSignals_qt.h"
#include "StartupProbe_qt.h"
#include "Translator_qt.h"

int main(int argc, char* argv[]) {
    using namespace corvalin;
    SettleStandardStreams();
    UseUsersLanguage();
    if (const std::optional<std::string> missing = MissingDisplay()) {
        std::cerr << *missing << '\n';
        return 1;
    }
    const std::unique_ptr<QApplication> application = [&] {
        const PlatformStartGuard guard;
        return std::make_unique<QApplication>(argc, argv);
    }();
    // Only the main window's closing ends the loop, whatever other window is open then.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUpApplication();
    InstallCatalogueTranslator();
    QApplication::setWindowIcon(ProgramIcon());
    // The name of the desktop entry, by which a desktop matches the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvalin.Corvalin"));

    // Once the program is ending on a signal, nobody may be there to close a report: the failures
    // of the way out, a failed save among them, go to standard error instead.
    bool endingOnSignal = false;
    const Report report = [&](const std::exception& failure) {
        if (endingOnSignal) {
            ReportOnStandardError(failure);
        } else {
            ErrorReport(failure);
        }
    };
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TAboutForm> aboutForm;
    // The signals end the program as its Exit command does, and so save the rate, whatever report
    // is open at the time: each is closed, its text on standard error.
    bool quitBeforeTheLoop = false;
    const QuitSignals quitSignals([&] {
        endingOnSignal = true;
        CloseReportsOnQuit();
        if (mainForm) {
            mainForm->Exit1Click();
        } else {
            // The window is being made (the loop must then not start) or destroyed.
            quitBeforeTheLoop = true;
            QCoreApplication::exit(0);
        }
    });
    // The session manager's request to save comes before the session ends; the rate is saved then
    // as the window's destruction saves it.
    SaveWhenTheSessionAsks([&](const Report& saveReport) {
        if (mainForm) RunGuarded([&] { mainForm->FormDestroy(); }, saveReport);
    });
    RunGuarded(
        [&] {
            mainForm = std::make_unique<TMainForm>(report);
            mainForm->SetAboutForm([&]() -> TAboutForm& {
                aboutForm = std::make_unique<TAboutForm>();
                return *aboutForm;
            });
            InstallStartupProbe(*mainForm);
            mainForm->show();
            if (!quitBeforeTheLoop) QApplication::exec();
        },
        report);
    aboutForm.reset();
    mainForm.reset();
    return 0;
}
