#pragma once

#include <QByteArray>

typedef struct _XDisplay Display;

// Window property data between Xlib's in-memory form and the wire form that Pasteboard items
// keep: Xlib takes format-32 units as C longs (8 bytes on 64-bit systems), the wire has 4.
namespace X11PropertyData {

// The data as XChangeProperty takes it, and the number of units in it.
QByteArray toXlib(int format, const QByteArray& wire, int* units);
// Bytes per unit in the wire form.
int unitSize(int format);
// The name of an atom; empty for None or an unknown atom.
QByteArray atomName(Display* display, unsigned long atom);

} // namespace X11PropertyData
