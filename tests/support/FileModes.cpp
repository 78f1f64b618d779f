/*
 * Checks file access from a child process that gives up root. otherUserCanRead() builds on
 * startAsOtherUser() to fork and on exitCode() to poll for the result without blocking.
 */
#include "FileModes.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FileModes {

namespace {
constexpr uid_t kNobody = 65534;
constexpr int kCouldNotSwitch = 125;
}

ScopedUmask::ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_previous);
}

int permissions(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Drops the file type but keeps the setuid, setgid and sticky bits: 0100644 gives 0644.
    return int(status.st_mode & 07777);
}

std::optional<pid_t> startAsOtherUser(const QString& from, int (*body)(void* context), void* context)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const QByteArray folder = QFile::encodeName(from);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // The order matters: the folder is entered while still root, and groups go before
        // setuid(), after which the process may no longer change them.
        if (::chdir(folder.constData()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0
            || ::setuid(kNobody) != 0)
            ::_exit(kCouldNotSwitch);
        ::_exit(body(context));
    }
    return child;
}

std::optional<int> exitCode(pid_t child)
{
    int status = 0;
    // A finished child is reaped here, so asking again about the same pid gives -1.
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0)
        return std::nullopt;
    return ended == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<bool> otherUserCanRead(const QString& from, const QString& path)
{
    // Relative to the folder the child enters, so the folders above it are not searched again as
    // the other user.
    QByteArray relative = QFile::encodeName(QDir(from).relativeFilePath(path));
    const std::optional<pid_t> child = startAsOtherUser(
        from,
        [](void* name) {
            const int fd = ::open(static_cast<const QByteArray*>(name)->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            return fd >= 0 ? 0 : 1;
        },
        &relative);
    if (!child)
        return std::nullopt;
    std::optional<int> code;
    while (!(code = exitCode(*child)))
        ::usleep(1000);
    // A failed switch (125) or a child killed by a signal (-1) says nothing about the file.
    if (*code != 0 && *code != 1)
        return std::nullopt;
    return *code == 0;
}

} // namespace FileModes
