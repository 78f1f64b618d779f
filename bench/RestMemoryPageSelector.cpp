// Preloaded into the program by restmemorybench (LD_PRELOAD), never linked into it: lets the
// bench select a page that no control of the main window reaches (the recording history), as
// code would. When RESTMEMORY_PAGE_FIFO names a FIFO, each line written to it ("2\n", a page's
// number in the main window's order of pages) selects that page in the shown main window. The
// FIFO is watched by the event loop, so nothing wakes the program while the bench writes nothing.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickView>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

void selectPage(int page)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* view = qobject_cast<QQuickView*>(window);
        if (!view || !view->isVisible() || !view->rootObject())
            continue;
        auto* model = view->rootObject()->property("viewModel").value<QObject*>();
        if (!model)
            continue;
        const QMetaObject* meta = model->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.name() != "select" || method.parameterCount() != 2)
                continue;
            // The enumeration's argument is passed as its int; a direct call reads it as such.
            bool animated = false;
            method.invoke(model, Qt::DirectConnection,
                          QGenericArgument(method.parameterTypeName(0).constData(), &page),
                          Q_ARG(bool, animated));
            return;
        }
    }
}

void watchFifo()
{
    // As the application starts (the program starts itself once more before, with this loaded
    // again): its own children, the web engine's processes, load none of this.
    qunsetenv("LD_PRELOAD");
    const QByteArray path = qgetenv("RESTMEMORY_PAGE_FIFO");
    if (path.isEmpty())
        return;
    // Read and write, so that the FIFO never reports its end between two writers.
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        char buffer[64];
        const ssize_t read = ::read(fd, buffer, sizeof buffer - 1);
        if (read <= 0)
            return;
        buffer[read] = '\0';
        for (const QByteArray& line : QByteArray(buffer).split('\n')) {
            bool ok = false;
            const int page = line.trimmed().toInt(&ok);
            if (ok)
                selectPage(page);
        }
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFifo)
