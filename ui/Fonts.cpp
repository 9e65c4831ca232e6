/*
 * Turns the font text that a widget's design carries into a pixel-sized font, and registers a
 * fallback face for missing families.
 */
#include "Fonts.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace corvalin {

QFont PixelFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

namespace {

void ApplyDesignFont(QWidget& widget) {
    const QString design = widget.property("designFont").toString();
    if (design.isEmpty()) return;
    const QStringList parts = design.split(QLatin1Char(','));
    const bool bold = parts.size() > 2 && parts[2].trimmed() == QLatin1String("bold");
    // "Arial,13,bold" gives bold Arial 13 pixels high; without a height, toInt gives 0, which
    // setPixelSize refuses, leaving the default size.
    widget.setFont(PixelFont(parts[0], parts.value(1).toInt(), bold));
}

}  // namespace

void ApplyDesignFonts(QWidget& window) {
    ApplyDesignFont(window);
    // findChildren searches every level, so controls nested in panels are reached too.
    for (QWidget* control : window.findChildren<QWidget*>()) ApplyDesignFont(*control);
}

void InstallFontSubstitutes() {
    // A substitute is only used when the named family is missing; repeated calls add nothing.
    const QStringList standIn{QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), standIn);
    QFont::insertSubstitutions(QStringLiteral("Arial"), standIn);
}

}  // namespace corvalin
