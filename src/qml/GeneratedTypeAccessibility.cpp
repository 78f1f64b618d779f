#include "GeneratedTypeAccessibility.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace GeneratedTypeAccessibility {

namespace {

// A QML file's type, an inline component or an object declaring its own properties.
bool isGenerated(const QString& className)
{
    static const QRegularExpression generated(QStringLiteral("_QML(TYPE)?_\\d+$"));
    return generated.match(className).hasMatch();
}

} // namespace

void install()
{
    QAccessible::installFactory(&interfaceFor);
}

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isQuickItemType() || !isGenerated(className))
        return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    // As Qt Quick answers: an item no accessible property or control made accessible has none.
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new QAccessibleQuickItem(item);
}

} // namespace GeneratedTypeAccessibility
