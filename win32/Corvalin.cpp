// The program's entry: leaves the program's own folder for the user's (the rate file's place), takes
// the first of the user's languages the catalogue has, creates the main window and then the About
// box, runs the message loop until the main window is closed, and destroys the windows in the
// reverse order, the main window last, whose destruction saves the rate.
#include <memory>

#include <windows.h>

#include <commctrl.h>

#include "AboutU.h"
#include "Corvalin10tU.h"
#include "Dispatch.h"
#include "ErrorReport_win.h"
#include "Language_win.h"
#include "StartupProbe_win.h"
#include "WorkingFolder_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace corvalin;
    NoteEntry();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    LeaveProgramFolder();
    // Every window's texts are set as it is made.
    UseUsersLanguage();

    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TAboutForm> aboutForm;
    RunGuarded(
        [&] {
            mainForm = std::make_unique<TMainForm>(ErrorReport);
            aboutForm = std::make_unique<TAboutForm>(mainForm->Handle());
            mainForm->SetAboutForm(*aboutForm);
            mainForm->Show();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (aboutForm->PreTranslate(message) || mainForm->PreTranslate(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        },
        ErrorReport);
    aboutForm.reset();
    mainForm.reset();
    return 0;
}
