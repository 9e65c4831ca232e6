// The program's entry: starts the application, creates the main window and then the About box,
// runs the event loop until the main window is closed, and destroys the windows in the reverse
// order, the main window last, whose destruction saves the rate.
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>

#include "AboutU.h"
#include "Corvalin10tU.h"
#include "Dispatch.h"
#include "DisplayCheck.h"
#include "ErrorReport.h"
#include "Resources.h"
#include "StartupProbe.h"

int main(int argc, char* argv[]) {
    using namespace corvalin;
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
    QApplication::setWindowIcon(ProgramIcon());
    // The name of the desktop entry, by which a desktop matches the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvalin.Corvalin"));

    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TAboutForm> aboutForm;
    RunGuarded(
        [&] {
            mainForm = std::make_unique<TMainForm>();
            aboutForm = std::make_unique<TAboutForm>();
            mainForm->SetAboutForm(*aboutForm);
            InstallStartupProbe(*mainForm);
            mainForm->show();
            QApplication::exec();
        },
        ErrorReport);
    aboutForm.reset();
    mainForm.reset();
    return 0;
}
