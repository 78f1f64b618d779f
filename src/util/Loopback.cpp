/*
 * Accepts localhost by name without a lookup; any other host must parse as an address literal.
 */
#include "Loopback.h"

#include <QHostAddress>

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
