#include "Resources.h"

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from out here.
static void InitCorvalinResources() {
    Q_INIT_RESOURCE(corvalin);
}

namespace corvalin {

void InitResources() {
    static const bool registered = (InitCorvalinResources(), true);
    static_cast<void>(registered);
}

QIcon ProgramIcon() {
    InitResources();
    QIcon icon;
    for (const char* file : {":/icon-32.png", ":/icon-48.png", ":/icon-256.png"}) {
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

}  // namespace corvalin
