// A client of a process of its own that reads the clipboard as a clipboard manager does: says
// "ready", reads the text (UTF8_STRING) once it gets SIGUSR1, prints it and exits.
#include "platform/x11/X11SelectionReader.h"

#include <signal.h>

#include <chrono>
#include <cstdio>

int main()
{
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    X11SelectionReader reader;
    std::puts("ready");
    std::fflush(stdout);
    int signal = 0;
    if (sigwait(&usr1, &signal) != 0)
        return 1;
    const std::optional<Pasteboard::Item> text =
        reader.convert("UTF8_STRING", Pasteboard::Clock::now() + std::chrono::seconds(30), 1 << 20);
    if (!text)
        return 1;
    std::fwrite(text->data.constData(), 1, size_t(text->data.size()), stdout);
    return 0;
}
