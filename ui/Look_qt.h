#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>

class QDialog;
class QMainWindow;
class QMenuBar;
class QWidget;

// The windows' look on Qt: their colours, fonts and menu bar, the same whatever the desktop's
// theme. The designs (res/*.ui) hold each window's face colour and each control's font; the colours
// they don't hold live here.
namespace corvalin {

// The main window's look: the program's palette over the face of a desktop's menus and dialogs
// (the client area keeps its design colour), the designed fonts, the menu bar's style, and the
// boxes' frames drawn as pictures (BoxPanelStyle).
void ApplyMainWindowLook(QMainWindow& window);

// A dialog's look: the program's palette over the face colour of its design, and the designed
// fonts.
void ApplyDialogLook(QDialog& dialog);

// Every control of `window` (the window itself included) that its design gives a "pixelHeight"
// takes its designed font, family and weight, at that character height in pixels.
void ApplyDesignedFonts(QWidget& window);

// A font by its character height in pixels, as the window designs give their fonts, so that the
// layout does not move with the screen's dots per inch.
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);

// Where the designs' fonts are not installed, the one sans-serif face every installation has
// stands in for them, so that the windows look the same on every machine. Application-wide.
void InstallFontSubstitutes();

// The colours of the windows themselves, whatever the desktop's theme: black text, white edit
// boxes with black text, a dark blue selection with white text, and `face` behind everything
// that a window's design does not colour otherwise (the menu bar, the window's own background).
// Every text colour reaches at least 4.5:1 against the background it is drawn on, in every
// colour group, so a window that loses the focus or a control that is disabled stays readable.
QPalette ProgramPalette(QColor face);

// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1:1
// (the same luminance) to 21:1 (black on white).
double ContrastRatio(QColor a, QColor b);

// The menu bar as a keyboard user needs it: Alt (and F10, which it turns into an Alt) moves the
// keyboard into the bar, and the item the keyboard is on is drawn in the
// palette's selection colours. The bar's commands are items of the bar itself, without menus.
// Qt 6.4: its own style marks such an item only while a menu of it is open, which never happens;
// a later Qt no longer needs this when Alt alone shows the first bar item selected without it.
//
// The items' access keys (Alt+E, Alt+A) are underlined while Alt is held down or the keyboard is
// in the bar, and hidden otherwise, whatever the desktop's style does; the labels given this style
// underline theirs (Alt+P and the others) while Alt is held down.
class MenuBarStyle : public QProxyStyle {
  public:
    explicit MenuBarStyle(QMenuBar& bar);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMenuBar& bar_;
    bool altHeld_ = false;
};

// The boxes' frames and backgrounds, drawn as the desktop's style draws them, once for each size,
// state, set of colours and screen scale, and from then on painted as that picture. The style draws
// a box's rounded, smoothed frame anew at every paint, and a keystroke repaints up to four boxes:
// the frames were half the instructions of a keystroke, more than its text, layout and arithmetic
// together. Where a box stands between device pixels (a screen scale that is not a whole number),
// the style draws the frame itself, so the picture never blurs an edge.
class BoxPanelStyle : public QProxyStyle {
  public:
    BoxPanelStyle();
    ~BoxPanelStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

  private:
    struct Panel;
    // The few pictures of the boxes' frames drawn last; a resized window adds a size at each step,
    // so the oldest make way.
    mutable std::vector<Panel> panels_;
};

}  // namespace corvalin
