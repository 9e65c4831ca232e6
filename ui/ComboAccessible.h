#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace corvalin {

// What a screen reader learns of a drop-down: its accessible name as its name and its
// text as its value. On Linux, Qt's own interface gives the text as the name as well, so the
// quantity would be read out as "1, combo box" instead of by what it is.
class ComboAccessible : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox& combo);

    QString text(QAccessible::Text kind) const override;

    // Installs the interface for every drop-down; safe to call again.
    static void Install();
};

}  // namespace corvalin
