/*
 * Puts text on the session's clipboard; the mouse selection is left alone.
 */
#include "QClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void QClipboardPasteboard::setString(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

Pasteboard& Pasteboard::general()
{
    // Built on first use, then shared.
    static QClipboardPasteboard pasteboard;
    return pasteboard;
}
