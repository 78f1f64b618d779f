#pragma once

#include <functional>

class QObject;

// Memory that a burst of work freed goes back to the system once the work is over. The allocator
// keeps freed pages for reuse, in an arena per thread that allocated; a closed main window or a
// dictation leaves megabytes of them behind. Main thread.
namespace MemoryRelease {

// First thing in main: the program runs without the allocator's per-thread caches. Each thread's
// cache holds up to seven freed blocks of every small size out of the heap, scattered over pages
// that a closed window's release would otherwise give back (about 1 MB here). glibc reads that
// setting only as a process starts, so the program starts itself once more, same process, with
// GLIBC_TUNABLES set; the programs it starts in turn get the environment it was given. Returns at
// once if the user's GLIBC_TUNABLES names the cache, if the program was started through the
// dynamic loader by hand, or if the new start fails.
void startWithoutThreadCaches(char* argv[]);

// Before any thread is started: threads share two arenas, not one each (about twenty threads
// here, most of them idle), so what one frees another reuses.
void shareArenas();

// Two seconds after the last call, the pixmap cache is emptied, every step of atRelease runs, and
// the free pages of every arena are handed back (malloc_trim); nothing runs while no work calls it.
void releaseSoon();

// The same, and that release also empties the main thread's font cache: the font engines and
// the glyphs they rendered for a closed window's texts, which it otherwise keeps up to a few
// megabytes of. For a closed window, not after a dictation, whose overlay would only load its
// fonts again.
void releaseWithFontsSoon();

// A step of every release for as long as context lives: what a cache of the caller's own lets go
// (a QML engine's garbage).
void atRelease(QObject* context, std::function<void()> step);

} // namespace MemoryRelease
