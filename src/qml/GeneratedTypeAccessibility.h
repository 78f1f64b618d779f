#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Qt 6.4 finds an item's accessible interface only at the class name "QQuickItem", asking its plugin
// cache about every class name above it first and keeping each answer for the process's life. Every
// QML engine compiles its types under new generated names ("Button_QMLTYPE_57"), so each showing of
// a window left a few names behind, each pinning a page of the window's freed heap. This factory
// answers at a generated name with the interface Qt Quick would give at "QQuickItem", so such names
// never reach the cache. C++ class names keep Qt's own route, as do items of a type that Qt serves
// with an interface of its own (a Controls Page). Main thread only, like accessibility.
namespace GeneratedTypeAccessibility {

// Installs the factory (once, however often called).
void install();

// The factory itself: null where Qt's own route answers.
QAccessibleInterface* interfaceFor(const QString& className, QObject* object);

} // namespace GeneratedTypeAccessibility
