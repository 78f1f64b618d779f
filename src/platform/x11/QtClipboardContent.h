#pragma once

#include "platform/x11/Pasteboard.h"

#include <QClipboard>
#include <QString>

#include <optional>

// What this process's own Qt windows put on the clipboard (a copy in a text field or the web
// view) or on X's PRIMARY selection (a selection there). Qt answers other clients' requests for it only from the main thread's event loop, so a
// read through the X server from that thread waits out its time-out and finds nothing.
//
// Threads: main thread; elsewhere nothing is ours to read here.
namespace QtClipboardContent {

// Whether the X selection owner window is one of this process's Qt connection and Qt's
// clipboard (or selection, by the mode) can be read here.
bool ownsWindow(unsigned long ownerWindow, QClipboard::Mode mode);
// Qt's clipboard as the targets of a snapshot: the text as X11Pasteboard offers a text, every
// other format under its MIME name, an image as "image/png".
Pasteboard::Snapshot snapshot(QClipboard::Mode mode);
// Its text; nothing when it holds none.
std::optional<QString> text(QClipboard::Mode mode);

} // namespace QtClipboardContent
