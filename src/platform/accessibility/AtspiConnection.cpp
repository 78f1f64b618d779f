#include "AtspiConnection.h"

#include <atspi/atspi.h>

namespace AtspiConnection {

bool ensure()
{
    static const bool ready = atspi_init() <= 1; // 1: initialised before this process asked here
    return ready;
}

} // namespace AtspiConnection
