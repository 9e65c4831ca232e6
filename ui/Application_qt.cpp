#include "Application_qt.h"

#include "Accessibility_qt.h"
#include "Look_qt.h"

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from out here.
static void InitCorvalinResources() {
    Q_INIT_RESOURCE(corvalin);
}

namespace corvalin {

namespace {

void InitResources() {
    static const bool registered = (InitCorvalinResources(), true);
    static_cast<void>(registered);
}

}  // namespace

void SetUpApplication() {
    InstallFontSubstitutes();
    InitResources();
    InstallAccessibility();
}

QIcon ProgramIcon() {
    InitResources();
    // The sizes a title bar and a task switcher draw, at twice the scale as well; the large ones
    // come from the icon theme. Decoding a 256-pixel picture here cost about a twelfth of the
    // whole start-up.
    QIcon icon;
    for (const char* file : {":/icon-16.png", ":/icon-32.png", ":/icon-48.png", ":/icon-64.png"}) {
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

}  // namespace corvalin
