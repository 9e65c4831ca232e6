/*
 * Builds a bare window's menu, labels and edit boxes at fixed pixel positions from two constant
 * tables, with a quantity combo box added by hand. The boxes made from the second table go back to
 * the caller as raw pointers. Once they exist, the price box serves as the ruler for the window's
 * opening width, so the measuring has to come last.
 */
#include "FloorWindow.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include "OpeningWidth.h"

namespace corvalin::floor {
namespace {

// The margin Qt keeps between a line edit's contents and its text, on either side.
constexpr int kTextMargin = 2;

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
// whatever the screen's DPI.
QFont PixelFont(int pixelHeight, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Positions are relative to the central widget, not the window. The text is read as Latin-1, so a
// character outside that set would show wrongly.
struct Placed {
    const char* text;
    int left, top, width, height;
    int pixelHeight;
    bool bold;
};

constexpr Placed kLabels[] = {
    {"Price", 40, 30, 41, 20, 16, true},        {"(Ex Vat)", 40, 52, 37, 13, 11, false},
    {"Qty", 140, 30, 28, 20, 16, true},         {"Sub Total", 200, 30, 78, 20, 16, true},
    {"(Ex Vat)", 200, 52, 37, 13, 11, false},   {"VAT", 305, 30, 35, 20, 16, true},
    {"Total Price", 405, 30, 86, 20, 16, true}, {"VAT rate = ", 185, 130, 92, 20, 16, true},
    {"%", 333, 130, 16, 20, 16, true}};

// The order matters: entry i fills boxSlots[i] in BuildFloorWindow. A row added here needs a slot
// there, or the loop writes past the slots' end.
constexpr Placed kEdits[] = {{"0", 36, 68, 77, 28, 16, false},
                             {"", 200, 68, 77, 28, 16, false},
                             {"", 305, 68, 76, 28, 16, false},
                             {"", 405, 68, 76, 28, 16, false},
                             {"", 285, 128, 44, 28, 16, false}};

}  // namespace

// The window owns the widgets through the central widget, so the returned pointers are valid only
// while it lives.
FloorBoxes BuildFloorWindow(QMainWindow& window) {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("DejaVu Sans")});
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
    FloorBoxes boxes{};
    QLineEdit** const boxSlots[] = {&boxes.price, &boxes.subTotal, &boxes.vat, &boxes.total,
                                    &boxes.rate};
    for (std::size_t i = 0; i < std::size(kEdits); ++i) {
        const Placed& p = kEdits[i];
        auto* edit = new QLineEdit(QString::fromLatin1(p.text), client);
        edit->setGeometry(p.left, p.top, p.width, p.height);
        edit->setFont(PixelFont(p.pixelHeight, p.bold));
        *boxSlots[i] = edit;
    }
    // Fills the gap between price, which ends at 36 + 77 = 113, and subtotal, which starts at 200.
    // It is not among the returned boxes.
    auto* quantity = new QComboBox(client);
    quantity->setEditable(true);
    for (int item = 1; item <= 10; ++item) quantity->addItem(QString::number(item));
    quantity->setMaxVisibleItems(8);
    quantity->setGeometry(140, 68, 41, 28);
    quantity->setFont(PixelFont(16, false));

    // As wide as the program opens, where each box shows an everyday amount whole: the floor
    // paints as large a window. Its boxes share one font and frame.
    const QLineEdit& measured = *boxes.price;
    // Polishing applies the style and the final font, which the metrics below depend on; an
    // unshown widget may not have been polished yet.
    measured.ensurePolished();
    const int frame = measured.width() - measured.contentsRect().width() + 2 * kTextMargin;
    const int width = OpeningClientWidth(
        [&](const design::Control&, std::string_view sample) {
            // The length is passed because a string_view need not end in a null.
            return measured.fontMetrics().horizontalAdvance(
                       QString::fromLatin1(sample.data(), static_cast<qsizetype>(sample.size()))) +
                   frame;
        },
        [](const design::Control& label) { return label.bounds.width; },
        window.screen()->availableGeometry().width(), std::nullopt);
    window.setGeometry(190, 220, width, 180);
    return boxes;
}

}  // namespace corvalin::floor
