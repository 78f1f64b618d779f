/*
 * Reaches the focused object of this process by sending it input-method events directly, so each
 * answer is there when the call returns. Reading and committing share one check of the focused
 * object, and only committing also rules out read-only ones.
 */
#include "FocusedInputItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

namespace FocusedInputItem {

namespace {

// The focused object when it answers the input-method protocol (and takes text, when writable),
// else null.
QObject* focusObject(bool writable)
{
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return nullptr;
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImReadOnly);
    QCoreApplication::sendEvent(focus, &query);
    // A property the object left unanswered is an invalid QVariant, which toBool() makes false, so
    // an object that ignores the query counts as not taking input.
    if (!query.value(Qt::ImEnabled).toBool() || (writable && query.value(Qt::ImReadOnly).toBool()))
        return nullptr;
    return focus;
}

} // namespace

bool commit(const QString& text)
{
    QObject* focus = focusObject(true);
    if (!focus)
        return false;
    QInputMethodEvent event;
    event.setCommitString(text);
    return QCoreApplication::sendEvent(focus, &event) && event.isAccepted();
}

std::optional<QString> selectedText()
{
    QObject* focus = focusObject(false);
    if (!focus)
        return std::nullopt;
    QInputMethodQueryEvent query(Qt::ImCurrentSelection);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImCurrentSelection).toString();
}

} // namespace FocusedInputItem
