/*
 * Converts property data from the 4-byte wire units to the longs that Xlib expects, and looks up
 * atom names through Xlib.
 */
#include "X11PropertyData.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>

namespace X11PropertyData {

int unitSize(int format)
{
    return format == 32 ? 4 : format == 16 ? 2 : 1;
}

// An incomplete last unit is dropped: 10 bytes of format 32 give 2 units, which take 16 bytes
// where long has 8. Going through uint32_t keeps the upper half zero there.
QByteArray toXlib(int format, const QByteArray& wire, int* units)
{
    *units = int(wire.size() / unitSize(format));
    if (format != 32)
        return wire.left(qsizetype(*units) * unitSize(format));
    QByteArray longs(qsizetype(*units) * qsizetype(sizeof(long)), Qt::Uninitialized);
    for (int i = 0; i < *units; ++i) {
        uint32_t unit = 0;
        std::memcpy(&unit, wire.constData() + qsizetype(i) * 4, 4);
        const long value = long(unit);
        std::memcpy(longs.data() + qsizetype(i) * qsizetype(sizeof(long)), &value, sizeof(long));
    }
    return longs;
}

QByteArray atomName(Display* display, unsigned long atom)
{
    if (atom == None)
        return {};
    char* name = XGetAtomName(display, atom);
    const QByteArray result(name ? name : "");
    if (name)
        XFree(name);
    return result;
}

} // namespace X11PropertyData
