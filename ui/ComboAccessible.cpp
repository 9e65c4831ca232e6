#include "ComboAccessible.h"

#include <QComboBox>

namespace corvalin {

namespace {

QAccessibleInterface* ForCombo(const QString& className, QObject* object) {
    auto* const combo = qobject_cast<QComboBox*>(object);
    // Asked while the design is still being loaded, before the drop-down is made editable.
    if (className != QLatin1String("QComboBox") || combo == nullptr) return nullptr;
    return new ComboAccessible(*combo);
}

}  // namespace

ComboAccessible::ComboAccessible(QComboBox& combo)
    : QAccessibleWidget(&combo, QAccessible::ComboBox) {}

QString ComboAccessible::text(QAccessible::Text kind) const {
    const auto& combo = static_cast<const QComboBox&>(*widget());
    if (kind == QAccessible::Value) return combo.currentText();
    if (kind == QAccessible::Name && !combo.accessibleName().isEmpty()) {
        return combo.accessibleName();
    }
    return QAccessibleWidget::text(kind);
}

void ComboAccessible::Install() {
    // Only asked once assistive technology is at work; a plain start never calls it.
    static const bool installed = (QAccessible::installFactory(ForCombo), true);
    static_cast<void>(installed);
}

}  // namespace corvalin
