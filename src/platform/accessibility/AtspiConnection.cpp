#include "AtspiConnection.h"

#include <atspi/atspi.h>

namespace AtspiConnection {

bool ensure()
{
    static const bool ready = atspi_init() <= 1; // 1: initialised before this process asked here
    return ready;
}

QByteArray applicationBusName(AtspiAccessible* object)
{
    const AtspiApplication* application = object ? ATSPI_OBJECT(object)->app : nullptr;
    return application && application->bus_name ? QByteArray(application->bus_name) : QByteArray();
}

} // namespace AtspiConnection
