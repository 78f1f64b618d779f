#include "GeneratedTypeAccessibility.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace GeneratedTypeAccessibility {

namespace {

// A QML file's type or an object declaring its own properties; an inline component's root keeps
// its own name, the same in every engine.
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
    // Qt Quick Controls answers a Page at its own class name, with the header first.
    if (object->inherits("QQuickPage"))
        return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    // As Qt Quick answers: an item no accessible property or control made accessible has none.
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new QAccessibleQuickItem(item);
}

} // namespace GeneratedTypeAccessibility
