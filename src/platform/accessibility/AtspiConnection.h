#pragma once

#include <QByteArray>

struct _AtspiAccessible;

// libatspi's connection to the accessibility bus, one per process. libatspi tries to connect
// once: after a failure it calls itself initialised, and the next call that needs the bus ends
// the process. Every user of libatspi asks here first.
namespace AtspiConnection {

// Whether libatspi is connected; tried on the first call, the answer kept for the process's life.
bool ensure();
// The bus name of the object's application, from libatspi's cache without a call: what events
// of one application share. Empty when unknown.
QByteArray applicationBusName(_AtspiAccessible* object);

} // namespace AtspiConnection
