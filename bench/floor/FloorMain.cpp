// The floor as a program, for the start-up figures: it starts, paints once and quits under the
// same start-up probe as the program.
#include <QApplication>
#include <QMainWindow>

#include "FloorWindow.h"
#include "StartupProbe_qt.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    corvalin::floor::BuildFloorWindow(window);
    corvalin::InstallStartupProbe(window);
    window.show();
    return QApplication::exec();
}
