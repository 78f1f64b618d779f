#pragma once

// Memory that a burst of work freed goes back to the system once the work is over. The allocator
// keeps freed pages for reuse, in an arena per thread that allocated; a closed main window or a
// dictation leaves megabytes of them behind. Main thread.
namespace MemoryRelease {

// Before any thread is started: threads share two arenas, not one each (about twenty threads
// here, most of them idle), so what one frees another reuses.
void shareArenas();

// Two seconds after the last call, the free pages of every arena are handed back (malloc_trim);
// nothing runs while no work calls it.
void releaseSoon();

} // namespace MemoryRelease
