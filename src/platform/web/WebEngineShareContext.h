#pragma once

// Qt WebEngine draws through a GL context shared with the application's windows, which Qt makes
// at start-up only when told before the application object exists; a web view made without one
// ends the program. The program does not ask for it at start-up (a GL context and its driver would
// then stay for the program's life although only the history page needs them), so the first web
// view makes it. Main thread only.
namespace WebEngineShareContext {

// Makes the shared context, once, unless one exists; before the first web view is made.
void ensure();

} // namespace WebEngineShareContext
