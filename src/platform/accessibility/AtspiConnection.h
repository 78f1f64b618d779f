#pragma once

#include <QByteArray>

struct _AtspiAccessible;

// libatspi's connection to the accessibility bus, one per process. libatspi tries to connect
// once: after a failure it calls itself initialised, and the next call that needs the bus ends
// the process. Every user of libatspi asks here first.
//
// libatspi is not thread-safe: its caches, its event listeners and the dispatch of its D-Bus
// connection all belong to one thread, the one whose GLib context dispatches that connection
// (the main thread's by default). A process that uses it elsewhere binds it to that thread
// first, before any other call.
namespace AtspiConnection {

// Whether libatspi is connected; tried on the first call, the answer kept for the process's life.
bool ensure();
// Connects (as ensure()) and makes the calling thread libatspi's: the bus's connection is
// dispatched by this thread's GLib context, so its events run here and never on the main
// thread. Call it on that thread before any other libatspi call; it needs a thread whose event
// loop runs a GLib context of its own (a QThread's under Qt's GLib dispatcher). False without a bus.
bool bindToCurrentThread();
// libatspi sets up each application's own connection on the default (main) context: those it
// has made since are moved to the bound thread's. Call it on that thread, after every job and
// before the thread sleeps, so that no reply or event of theirs is dispatched on the main thread.
void keepOnBoundThread();
// The bus name of the object's application, from libatspi's cache without a call: what events
// of one application share. Empty when unknown.
QByteArray applicationBusName(_AtspiAccessible* object);
// libatspi keeps each object an event named for as long as its application is on the bus, so
// that controls that came and went would be kept for the program's life. Drops those objects of
// the source's application that only that cache holds: a held one keeps its cached interfaces
// and states, and a dropped one is made afresh when named again, as a proxy of nothing cached.
// Call it from an event listener, with the event's source; never from a listener of
// "object:state-changed:defunct", which libatspi sends while it walks that cache.
void forgetUnheldObjects(_AtspiAccessible* eventSource);

} // namespace AtspiConnection
