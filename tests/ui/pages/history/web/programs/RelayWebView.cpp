// Stands in for the web view program: relays its connection with the program, both ways and
// as it is, to the test's socket named in VORLIN_RELAY_WEBVIEW_SOCKET, and exits once either side
// closes. The test then speaks for the web view, whatever it sends.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    int channel = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--channel-fd") == 0)
            channel = std::atoi(argv[i + 1]);
    }
    const char* path = std::getenv("VORLIN_RELAY_WEBVIEW_SOCKET");
    if (channel < 0 || !path)
        return 2;
    const int test = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (::connect(test, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 3;
    pollfd ends[2] = {{channel, POLLIN, 0}, {test, POLLIN, 0}};
    static char buffer[1 << 16];
    for (;;) {
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 4;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t size = ::read(ends[i].fd, buffer, sizeof buffer);
            if (size <= 0 || !sendAll(ends[1 - i].fd, buffer, size))
                return 0;
        }
    }
}
