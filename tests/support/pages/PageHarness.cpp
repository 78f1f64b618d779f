/*
 * Shows one QML component at a time in a real window, drives it with simulated mouse and keyboard
 * input, and reads items back by objectName. The load functions all end in create(), which
 * replaces the previous root and fits the new one to the window. Input and resizing end in
 * settle(), which runs pending events and renders a frame, so that what a test reads next is up to
 * date. Meanwhile a process-wide message handler collects Qt's warnings, and the destructor turns
 * those not taken into test failures.
 */
#include "support/pages/PageHarness.h"

#include "qml/UiModule.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QPalette>
#include <QPixmap>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt may print from the render thread: the list is guarded by its mutex.
QMutex warningsMutex;
QStringList recordedWarnings;
QtMessageHandler previousHandler = nullptr;

// Records warnings, critical and fatal messages, and passes every message on, so the usual output
// still appears. The lock ends with the inner block and is not held while the previous handler
// runs.
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&warningsMutex);
        recordedWarnings.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Adds an item before its own descendants, which gives the depth-first order that item() relies on
// for "first". It follows visual children, not QObject children, and does not test the starting
// item itself.
void collect(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == objectName)
            found.append(child);
        collect(child, objectName, found);
    }
}

} // namespace

PageHarness::PageHarness(QSize windowSize)
{
    UiModule::useBasicStyle();
    {
        QMutexLocker lock(&warningsMutex);
        recordedWarnings.clear();
    }
    // Installed before the engine exists, so warnings from preparing it count too. The handler and
    // its list are global, which is why two harnesses must not overlap.
    previousHandler = qInstallMessageHandler(recordWarnings);
    m_engine = std::make_unique<QQmlEngine>();
    UiModule::prepare(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(windowSize);
    // An Item does not follow its window's size by itself. The window is also the context object,
    // so the connection ends with it; m_root is null before the first load and after the root is
    // deleted.
    QObject::connect(m_window.get(), &QQuickWindow::widthChanged, m_window.get(), [this] {
        if (m_root)
            m_root->setWidth(m_window->width());
    });
    QObject::connect(m_window.get(), &QQuickWindow::heightChanged, m_window.get(), [this] {
        if (m_root)
            m_root->setHeight(m_window->height());
    });
    m_window->show();
}

PageHarness::~PageHarness()
{
    // The root goes before the window that shows it and the engine that runs its bindings. The
    // handler stays installed until all three are gone, so warnings from the teardown are reported
    // as well.
    delete m_root.data();
    m_window.reset();
    m_engine.reset();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    for (const QString& warning : takeWarnings())
        ADD_FAILURE() << "Qt warning while testing a page: " << warning.toStdString();
}

QQuickItem* PageHarness::load(const QString& moduleFile, const QVariantMap& initialProperties)
{
    return loadUrl(UiModule::componentUrl(moduleFile), initialProperties);
}

QQuickItem* PageHarness::loadUrl(const QUrl& url, const QVariantMap& initialProperties)
{
    // PreferSynchronous has the component loaded on return where possible, since create() checks
    // for errors right away and does not wait.
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    return create(component, initialProperties);
}

QQuickItem* PageHarness::loadText(const QByteArray& qml, const QVariantMap& initialProperties)
{
    QQmlComponent component(m_engine.get());
    // A file name in the build tree, so relative URLs in the text resolve somewhere harmless.
    component.setData(qml, QUrl::fromLocalFile(TestEnvironment::binaryDir() + QStringLiteral("/inline.qml")));
    return create(component, initialProperties);
}

QQuickItem* PageHarness::create(QQmlComponent& component, const QVariantMap& initialProperties)
{
    // A component with errors leaves the previous root in place. One that compiles but yields no
    // Item does not: the old root is deleted by then, and root() returns nullptr.
    if (component.isError()) {
        ADD_FAILURE() << "QML errors: " << component.errorString().toStdString();
        return nullptr;
    }
    delete m_root.data();
    // The initial properties are set before the bindings are first evaluated, so a page never sees
    // its view model missing and required properties are satisfied.
    QObject* object = component.createWithInitialProperties(initialProperties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        ADD_FAILURE() << "The component did not create an Item: " << component.errorString().toStdString();
        delete object;
        return nullptr;
    }
    m_root = item;
    // This sets the visual parent only. The QObject has no parent, so the harness has to delete
    // the root itself, here on the next load or in the destructor.
    item->setParentItem(m_window->contentItem());
    item->setSize(m_window->size());
    settle();
    return item;
}

QQmlEngine& PageHarness::engine()
{
    return *m_engine;
}

QQuickWindow* PageHarness::window() const
{
    return m_window.get();
}

QQuickItem* PageHarness::root() const
{
    return m_root.data();
}

QList<QQuickItem*> PageHarness::items(const QString& objectName, QQuickItem* within) const
{
    QList<QQuickItem*> found;
    // The window's content item holds the root and the overlay that popups and menus open in.
    QQuickItem* start = within ? within : m_window->contentItem();
    if (start) {
        // The starting item counts as a match too, since collect() looks only below it.
        if (start->objectName() == objectName)
            found.append(start);
        collect(start, objectName, found);
    }
    return found;
}

QQuickItem* PageHarness::item(const QString& objectName, QQuickItem* within) const
{
    const QList<QQuickItem*> found = items(objectName, within);
    if (found.isEmpty()) {
        // A non-fatal failure: the test runs on, so callers must cope with nullptr.
        ADD_FAILURE() << "No item named " << objectName.toStdString();
        return nullptr;
    }
    return found.first();
}

QString PageHarness::text(const QString& objectName) const
{
    QQuickItem* found = item(objectName);
    return found ? found->property("text").toString() : QString();
}

bool PageHarness::isVisible(const QString& objectName) const
{
    // A missing item gives false but also fails the test. To check that an item is absent, use
    // items(), which reports nothing.
    QQuickItem* found = item(objectName);
    return found && found->isVisible();
}

bool PageHarness::isEnabled(const QString& objectName) const
{
    QQuickItem* found = item(objectName);
    return found && found->isEnabled();
}

QStringList PageHarness::visibleTexts(const QString& objectName) const
{
    QStringList texts;
    for (QQuickItem* found : items(objectName)) {
        if (found->isVisible())
            texts.append(found->property("text").toString());
    }
    return texts;
}

QRectF PageHarness::geometry(const QString& objectName, QQuickItem* within) const
{
    QQuickItem* found = item(objectName, within);
    return found ? geometryIn(found, m_root.data()) : QRectF();
}

QRectF PageHarness::geometryIn(QQuickItem* item, QQuickItem* reference)
{
    // Maps the item's own rectangle through all its ancestors: a 100 x 20 item at (10, 5) in a
    // parent at (0, 40) of the reference gives (10, 45), 100 x 20.
    return item->mapRectToItem(reference, QRectF(0, 0, item->width(), item->height()));
}

void PageHarness::click(const QString& objectName)
{
    QQuickItem* found = item(objectName);
    if (!found)
        return;
    settle();
    // Scene coordinates are the window's, which mouseClick() expects: an 80 x 30 item at (100, 50)
    // is clicked at (140, 65).
    const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

void PageHarness::type(const QByteArray& text)
{
    for (const char c : text)
        QTest::keyClick(m_window.get(), c);
    // Settles once after the last key, whereas press() settles after each one.
    settle();
}

void PageHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
    settle();
}

QQuickItem* PageHarness::focusedItem() const
{
    return m_window->activeFocusItem();
}

QString PageHarness::focused() const
{
    const QQuickItem* item = focusedItem();
    return item ? item->objectName() : QString();
}

QStringList PageHarness::tabChain(int count, Qt::KeyboardModifiers modifiers)
{
    QStringList reached;
    for (int i = 0; i < count; ++i) {
        press(Qt::Key_Tab, modifiers);
        // Each press has settled, so the focus has moved by now. An item without an objectName
        // shows up as an empty string, like no focus at all.
        reached.append(focused());
    }
    return reached;
}

void PageHarness::resize(QSize windowSize)
{
    m_window->resize(windowSize);
    settle();
}

void PageHarness::settle()
{
    // Layouts place their items in the polish step that runs before each frame: render one.
    QCoreApplication::processEvents();
    renderFrame();
    // Runs what the frame itself posted, such as queued signals, before the test goes on.
    QCoreApplication::processEvents();
    // Items that destroyed themselves go, as they would once the event loop runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PageHarness::settleUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return TestEnvironment::waitUntil(
        [&] {
            // Every check comes after a fresh frame, so the condition sees current layouts. It may
            // be called many times and should have no side effects that matter.
            settle();
            return condition();
        },
        timeout);
}

void PageHarness::renderFrame()
{
    // With a threaded render loop (on a real display) frameSwapped comes from the render thread
    // as a queued call, and calls queued before the disconnect still arrive: the flag must
    // outlive this frame.
    const auto swapped = std::make_shared<bool>(false);
    const auto connection = QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(),
                                             [swapped] { *swapped = true; });
    // Asks for a frame even when nothing changed; otherwise an idle window might never emit
    // frameSwapped. The connection is made first so that the signal is not missed.
    m_window->update();
    if (!TestEnvironment::waitUntil([&swapped] { return *swapped; }))
        ADD_FAILURE() << "The page window rendered no frame";
    QObject::disconnect(connection);
}

QImage PageHarness::screenshot(const QString& name)
{
    settle();
    const QImage image = m_window->grabWindow();
    const QString folder = TestEnvironment::binaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // An image that is null or cannot be saved fails the test but is still returned. The same name
    // overwrites the earlier file.
    if (image.isNull() || !image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        ADD_FAILURE() << "Could not write the screenshot " << name.toStdString();
    return image;
}

QImage PageHarness::grabFromScreen(const QString& name)
{
    settle();
    const QImage image = m_window->screen()->grabWindow(m_window->winId()).toImage();
    // Without a name nothing is written, and a null image is left for the caller to notice.
    if (name.isEmpty())
        return image;
    const QString folder = TestEnvironment::binaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    if (image.isNull() || !image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        ADD_FAILURE() << "Could not write the screenshot " << name.toStdString();
    return image;
}

QImage PageHarness::screenshotUnderDarkSystemPalette(const QString& name)
{
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    // The palette belongs to the whole application, so it is put back before returning, and the
    // settle() after that lets the page take up the original colours again.
    QGuiApplication::setPalette(dark);
    const QImage image = screenshot(name);
    QGuiApplication::setPalette(original);
    settle();
    return image;
}

QStringList PageHarness::takeWarnings()
{
    QMutexLocker lock(&warningsMutex);
    // Hands the list over and empties it in one step under the lock, so the destructor reports
    // only what came later.
    return std::exchange(recordedWarnings, {});
}
