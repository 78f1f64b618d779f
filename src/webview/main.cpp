// The history page's web view in a process of its own: started by the program with one end of
// a connected socket and the native window to show in, it ends when that connection closes.

#include "platform/web/WebViewChannel.h"
#include "webview/WebViewSession.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The value after the option, as a number; none when it is missing or no number.
std::optional<qulonglong> numberOption(int argc, char* argv[], const char* option)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            bool ok = false;
            const qulonglong value = QByteArray(argv[i + 1]).toULongLong(&ok);
            return ok ? std::optional(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::optional<qulonglong> fd = numberOption(argc, argv, "--channel-fd");
    const std::optional<qulonglong> container = numberOption(argc, argv, "--parent-window");
    if (!fd || !container) {
        std::fputs("vorlin-webview: started by Vorlin only (--channel-fd <fd> --parent-window <window>)\n", stderr);
        return 2;
    }
    // As the program's windows draw: the web engine then needs no GL of its own window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vorlin"));

    WebViewChannel channel{int(*fd)};
    QObject::connect(&channel, &WebViewChannel::closed, &app, [] { QCoreApplication::quit(); });
    WebViewSession session(&channel, QWindow::fromWinId(WId(*container)));
    return QGuiApplication::exec();
}
