#pragma once

class QLineEdit;
class QMainWindow;

// The floor that Corvalin's figures are measured against: a bare Qt window with the same controls
// in the same places and fonts, a menu bar with the same two commands, and no logic at all.
// Whatever the program costs beyond this is the cost of its own code.
namespace corvalin::floor {

struct FloorBoxes {
    QLineEdit* price;
    QLineEdit* subTotal;
    QLineEdit* vat;
    QLineEdit* total;
    QLineEdit* rate;
};

// Fills `window` with the controls; they are owned by it.
FloorBoxes BuildFloorWindow(QMainWindow& window);

}  // namespace corvalin::floor
