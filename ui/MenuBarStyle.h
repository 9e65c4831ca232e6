#pragma once

#include <QProxyStyle>

namespace corvalin {

// The menu bar as a keyboard user needs it: Alt (and F10, which the main window turns into an
// Alt) moves the keyboard into the bar, and the item the keyboard is on is drawn in the
// palette's selection colours. The bar's commands are items of the bar itself, without menus,
// and Qt's own style marks such an item only while a menu of it is open, which never happens.
class MenuBarStyle : public QProxyStyle {
  public:
    MenuBarStyle();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace corvalin
