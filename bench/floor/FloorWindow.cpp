// The floor for Corvalin's start-up figures: a bare Qt window with the same controls in the same
// places and fonts, a menu bar with the same two commands, and no logic at all. Whatever the
// program costs beyond this is the cost of its own code.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include "StartupProbe.h"

namespace {

QFont PixelFont(int pixelHeight, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

struct Placed {
    const char* text;
    int left, top, width, height;
    int pixelHeight;
    bool bold;
};

constexpr Placed kLabels[] = {
    {"Price", 40, 30, 41, 20, 16, true},       {"(Ex Vat)", 40, 52, 37, 13, 11, false},
    {"Qty", 140, 30, 28, 20, 16, true},        {"Sub Total", 200, 30, 78, 20, 16, true},
    {"(Ex Vat)", 200, 52, 37, 13, 11, false},  {"VAT", 305, 30, 35, 20, 16, true},
    {"Total Price", 405, 30, 86, 20, 16, true}, {"VAT rate = ", 185, 130, 92, 20, 16, true},
    {"%", 333, 130, 16, 20, 16, true}};

constexpr Placed kEdits[] = {{"0", 36, 68, 77, 28, 16, false},  {"", 200, 68, 77, 28, 16, false},
                             {"", 305, 68, 76, 28, 16, false},  {"", 405, 68, 76, 28, 16, false},
                             {"", 285, 128, 44, 28, 16, false}};

}  // namespace

int main(int argc, char* argv[]) {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("DejaVu Sans")});
    QApplication application(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.menuBar()->addAction(QStringLiteral("Exit"), &window, &QWidget::close);
    window.menuBar()->addAction(QStringLiteral("About"));
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    window.setFont(PixelFont(11, false));

    for (const Placed& p : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(p.text), client);
        label->setGeometry(p.left, p.top, p.width, p.height);
        label->setFont(PixelFont(p.pixelHeight, p.bold));
    }
    for (const Placed& p : kEdits) {
        auto* edit = new QLineEdit(QString::fromLatin1(p.text), client);
        edit->setGeometry(p.left, p.top, p.width, p.height);
        edit->setFont(PixelFont(p.pixelHeight, p.bold));
    }
    auto* quantity = new QComboBox(client);
    quantity->setEditable(true);
    for (int item = 1; item <= 10; ++item) quantity->addItem(QString::number(item));
    quantity->setMaxVisibleItems(8);
    quantity->setGeometry(140, 68, 41, 28);
    quantity->setFont(PixelFont(16, false));

    window.setGeometry(190, 220, 527, 180);
    corvalin::InstallStartupProbe(window);
    window.show();
    return QApplication::exec();
}
