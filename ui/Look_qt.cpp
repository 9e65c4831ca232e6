#include "Look_qt.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QTransform>
#include <QVariant>

namespace corvalin {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
// 8.8:1 against white, so selected text stays readable.
const QColor kSelection(0, 70, 160);
// Text that cannot be used: 5.1:1 on white, 4.7:1 on the main window's yellow.
const QColor kUnavailableText(110, 110, 110);
const QColor kTipBackground(255, 255, 225);
// Behind the main window's menu bar: the face of a desktop's menus and dialogs; the client area
// has its design colour.
const QColor kMenuFace(240, 240, 240);

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(QColor colour) {
    return 0.2126 * Channel(colour.red()) + 0.7152 * Channel(colour.green()) +
           0.0722 * Channel(colour.blue());
}

}  // namespace

void ApplyMainWindowLook(QMainWindow& window) {
    ApplyDesignedFonts(window);
    window.setPalette(ProgramPalette(kMenuFace));
    // Owned by the window, whose children go in the order they came: the bar before its style.
    auto* const barStyle = new MenuBarStyle(*window.menuBar());
    barStyle->setParent(&window);
    window.menuBar()->setStyle(barStyle);
    // The labels' access keys show as the menu's do.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) label->setStyle(barStyle);
    }
    // The boxes with a frame of their own; the quantity's edit field is framed by its drop-down.
    auto* const boxStyle = new BoxPanelStyle;
    boxStyle->setParent(&window);
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (box->hasFrame()) box->setStyle(boxStyle);
    }
}

void ApplyDialogLook(QDialog& dialog) {
    ApplyDesignedFonts(dialog);
    dialog.setPalette(ProgramPalette(dialog.palette().color(QPalette::Window)));
}

void ApplyDesignedFonts(QWidget& window) {
    QList<QWidget*> controls = window.findChildren<QWidget*>();
    controls.prepend(&window);
    for (QWidget* control : controls) {
        const QVariant pixelHeight = control->property("pixelHeight");
        if (!pixelHeight.isValid()) continue;
        const QFont designed = control->font();
        control->setFont(PixelFont(designed.family(), pixelHeight.toInt(), designed.bold()));
    }
}

QFont PixelFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutes() {
    // A substitute is only used when the named family is missing; repeated calls add nothing.
    const QStringList standIn{QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), standIn);
    QFont::insertSubstitutions(QStringLiteral("Arial"), standIn);
}

QPalette ProgramPalette(QColor face) {
    // The three-dimensional edges of buttons, frames and scroll bars are shades of the face.
    QPalette palette(kBlack, face, face.lighter(150), face.darker(200), face.darker(150), kBlack,
                     kWhite, kWhite, face);
    palette.setColor(QPalette::AlternateBase, kWhite);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, kWhite);
    palette.setColor(QPalette::ToolTipBase, kTipBackground);
    palette.setColor(QPalette::ToolTipText, kBlack);
    palette.setColor(QPalette::PlaceholderText, kUnavailableText);
    palette.setColor(QPalette::Link, kSelection);
    palette.setColor(QPalette::LinkVisited, kSelection.darker(130));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kUnavailableText);
    }
    // A selection in a window that has lost the focus keeps its colours, as in an active one.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, kSelection);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, kWhite);
    return palette;
}

double ContrastRatio(QColor a, QColor b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A style of the same kind as the application's, so the bar looks like the rest of the window.
MenuBarStyle::MenuBarStyle(QMenuBar& bar) : QProxyStyle(QApplication::style()->name()), bar_(bar) {
    // Alt is pressed in whichever control has the keyboard.
    QCoreApplication::instance()->installEventFilter(this);
}

bool MenuBarStyle::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    bool held = altHeld_;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // F10 that no control of the window took takes the keyboard into the bar, as a tap of
        // Alt does: the bar listens for Alt.
        // Qt 6.4: a later Qt no longer needs this when, without it, F10 alone shows the first bar
        // item selected (alt_and_f10_put_the_keyboard_on_the_first_menu_item_and_show_it).
        if (type == QEvent::KeyPress && key.key() == Qt::Key_F10 &&
            key.modifiers() == Qt::NoModifier && watched == bar_.window()) {
            QKeyEvent altOverride(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &altOverride);
            QKeyEvent altRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &altRelease);
            return true;
        }
        if (key.key() == Qt::Key_Alt && !key.isAutoRepeat()) held = type == QEvent::KeyPress;
    } else if (type == QEvent::ApplicationDeactivate ||
               (watched == bar_.window() &&
                (type == QEvent::WindowDeactivate || type == QEvent::WindowBlocked))) {
        // The release may never come: it goes to the window that has the keyboard now, and Qt
        // drops it where a modal box (a report the command opened) blocks the window.
        held = false;
    }
    if (held != altHeld_) {
        altHeld_ = held;
        bar_.update();
        for (QLabel* label : bar_.window()->findChildren<QLabel*>()) {
            if (label->style() == this) label->update();
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    if (hint == SH_UnderlineShortcut && widget == &bar_) {
        // The bar has the focus while the keyboard is in it, and repaints whole as it takes or
        // leaves it. Its current item is no sign of that: an access key makes its item current
        // for a moment after the command, and the bar then repaints that item alone, so an
        // underline that followed the current item would stay on the others.
        return altHeld_ || bar_.hasFocus() ? 1 : 0;
    }
    if (hint == SH_UnderlineShortcut && qobject_cast<const QLabel*>(widget) != nullptr) {
        return altHeld_ ? 1 : 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected)) {
        // The current item is drawn as if pressed: in the selection colours.
        QStyleOptionMenuItem current = *item;
        current.state |= State_Sunken;
        QProxyStyle::drawControl(element, &current, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

namespace {

// Enough for the boxes of both sizes, with and without the keyboard, in an active and an inactive
// window, at two screen scales.
constexpr std::size_t kPanelsKept = 16;

}  // namespace

struct BoxPanelStyle::Panel {
    QSize size;
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 colours = 0;
    QPalette::ColorGroup colourGroup = QPalette::Active;
    int lineWidth = 0;
    int midLineWidth = 0;
    QStyleOptionFrame::FrameFeatures features;
    QFrame::Shape shape = QFrame::NoFrame;
    qreal scale = 1;
    QPixmap picture;

    bool DrawnFor(const Panel& other) const {
        return size == other.size && state == other.state && direction == other.direction &&
               colours == other.colours && colourGroup == other.colourGroup &&
               lineWidth == other.lineWidth && midLineWidth == other.midLineWidth &&
               features == other.features && shape == other.shape && scale == other.scale;
    }
};

BoxPanelStyle::BoxPanelStyle() : QProxyStyle(QApplication::style()->name()) {}

BoxPanelStyle::~BoxPanelStyle() = default;

void BoxPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const QTransform& device = painter->deviceTransform();
    const qreal scale = device.m11();
    const QPointF at = device.map(QPointF(option->rect.topLeft()));
    // A picture lands on the device pixels the style would have drawn on only where the box's
    // corner is a device pixel's and a window pixel a whole number of them.
    const bool onDevicePixels = device.type() <= QTransform::TxScale && device.m22() == scale &&
                                scale >= 1 && scale == std::floor(scale) &&
                                at.x() == std::floor(at.x()) && at.y() == std::floor(at.y());
    if (element != PE_PanelLineEdit || frame == nullptr || !onDevicePixels ||
        option->rect.isEmpty() ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->opacity() != 1.0) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    Panel wanted{option->rect.size(),
                 option->state,
                 option->direction,
                 option->palette.cacheKey(),
                 option->palette.currentColorGroup(),
                 frame->lineWidth,
                 frame->midLineWidth,
                 frame->features,
                 frame->frameShape,
                 scale,
                 {}};
    auto found = std::find_if(panels_.begin(), panels_.end(),
                              [&](const Panel& panel) { return panel.DrawnFor(wanted); });
    if (found == panels_.end()) {
        QImage picture(option->rect.size() * static_cast<int>(scale),
                       QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTo(0, 0);
        {
            QPainter onPicture(&picture);
            onPicture.setLayoutDirection(painter->layoutDirection());
            QProxyStyle::drawPrimitive(element, &atOrigin, &onPicture, widget);
        }
        wanted.picture = QPixmap::fromImage(std::move(picture));
        if (panels_.size() == kPanelsKept) panels_.erase(panels_.begin());
        panels_.push_back(std::move(wanted));
        found = std::prev(panels_.end());
    }
    painter->drawPixmap(option->rect.topLeft(), found->picture);
}

}  // namespace corvalin
