#include "Fonts.h"

#include <QStringList>

namespace corvalin {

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

}  // namespace corvalin
