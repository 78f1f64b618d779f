/*
 * Reads a selection held by this process's own Qt windows from Qt's QMimeData rather than through
 * X requests. ownsWindow() is the question to ask first: it checks the application object and the
 * thread, which snapshot() and text() take for granted.
 */
#include "QtClipboardContent.h"

#include "platform/x11/X11Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>

namespace QtClipboardContent {

bool ownsWindow(unsigned long ownerWindow, QClipboard::Mode mode)
{
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread() || ownerWindow == 0)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    // A client's windows are named from the id range the server gave its connection.
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    // Clearing the mask bits leaves the client's base: with mask 0x1fffff and base 0x4400000,
    // window 0x4400007 gives 0x4400000 and matches. Qt must also still count itself the owner of
    // the selection asked for, since the id alone only shows whose connection made the window.
    return (ownerWindow & ~static_cast<unsigned long>(setup->resource_id_mask)) == setup->resource_id_base
           && (mode == QClipboard::Selection ? QGuiApplication::clipboard()->ownsSelection()
                                             : QGuiApplication::clipboard()->ownsClipboard());
}

Pasteboard::Snapshot snapshot(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data)
        return {};
    Pasteboard::Snapshot items;
    for (const QString& format : data->formats()) {
        // Plain text goes through the same helper as X11Pasteboard's text, which may turn this one
        // format into several targets.
        if (format == QLatin1String("text/plain"))
            items.append(X11Pasteboard::itemsForString(data->text()));
        else if (!format.startsWith(QLatin1String("application/x-qt-"))) // Qt's own forms, the image below
            items.append({.target = format.toLatin1(), .type = format.toLatin1(), .data = data->data(format)});
    }
    // Checked after all formats are in, so a PNG the application offered itself is kept and not
    // encoded a second time.
    const bool hasPng = std::any_of(items.cbegin(), items.cend(), [](const Pasteboard::Item& i) { return i.target == "image/png"; });
    if (data->hasImage() && !hasPng) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A null image, or one that cannot be encoded, fails to save and adds no item.
        if (qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG"))
            items.append({.target = "image/png", .type = "image/png", .data = png});
    }
    return items;
}

std::optional<QString> text(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    // An empty text that is offered comes back as an empty string, distinct from nothing.
    return data && data->hasText() ? std::optional(data->text()) : std::nullopt;
}

} // namespace QtClipboardContent
