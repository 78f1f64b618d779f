/*
 * Turns a plain Return or Enter press into a click on the focused button, through an event filter
 * on the application that sees the key before the window does.
 */
#include "ReturnPressesButtons.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace ReturnPressesButtons {

namespace {

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that modifier alone is masked out;
        // Ctrl+Return still passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        QQuickItem* item = window ? window->activeFocusItem() : nullptr;
        if (!item || !item->inherits("QQuickAbstractButton") || item->property("checkable").toBool() ||
            !item->isEnabled() || !item->isVisible())
            return false;
        // A held key clicks once: its repeats are swallowed without a click, so they do not reach
        // the button either.
        if (!key->isAutoRepeat()) {
            // A button without an invokable click() has its clicked signal emitted instead.
            const bool hasClick = item->metaObject()->indexOfMethod("click()") >= 0;
            QMetaObject::invokeMethod(item, hasClick ? "click" : "clicked");
        }
        return true;
    }
};

} // namespace

void install()
{
    static Filter* const filter = [] {
        auto* installed = new Filter(qApp);
        qApp->installEventFilter(installed);
        return installed;
    }();
    (void)filter;
}

} // namespace ReturnPressesButtons
