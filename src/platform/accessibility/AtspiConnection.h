#pragma once

// libatspi's connection to the accessibility bus, one per process. libatspi tries to connect
// once: after a failure it calls itself initialised, and the next call that needs the bus ends
// the process. Every user of libatspi asks here first.
namespace AtspiConnection {

// Whether libatspi is connected; tried on the first call, the answer kept for the process's life.
bool ensure();

} // namespace AtspiConnection
