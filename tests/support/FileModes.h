#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// File modes as another local user meets them.
namespace FileModes {

// Sets the umask for its lifetime (022: what most desktops give their programs).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// The permission bits of what is at path (not following a link); -1 when nothing is there.
int permissions(const QString& path);

// Whether another, unprivileged user (uid 65534) can open path for reading, entering from the
// folder `from` on (the test's own folders above it are not what is tested). None when this
// process cannot become another user (not root).
std::optional<bool> otherUserCanRead(const QString& from, const QString& path);

// Starts body in a child process as that other user, in the folder `from`; the child's exit code
// is body's. The child may call only what is safe after a fork (system calls, no Qt). None when
// this process cannot become another user.
std::optional<pid_t> startAsOtherUser(const QString& from, int (*body)(void* context), void* context);
// The child's exit code once it has ended (-1 when it did not end by exit), none while it runs.
std::optional<int> exitCode(pid_t child);

} // namespace FileModes
