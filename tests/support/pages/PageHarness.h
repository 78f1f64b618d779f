#pragma once

#include "support/TestEnvironment.h"

#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

// Loads one QML page (or any component of Vorlin.Ui) offscreen, in a window of its own, with C++
// fake view models injected as its initial properties, and lets a test look at it.
//
// How to test a page:
//   1. In tests/<area>/CMakeLists.txt:
//        vorlin_add_test(<area>_page_test SOURCES MyPageTest.cpp LINKS vorlin_page_test_support)
//   2. Give the page a fake view model: a QObject with the same Q_PROPERTYs (and NOTIFY signals)
//      and Q_INVOKABLE actions as the real one, recording the calls it gets.
//   3. PageHarness page;
//      page.load("RealtimeTestPage.qml", {{"viewModel", QVariant::fromValue<QObject*>(&fake)}});
//      EXPECT_EQ(page.text("statusRow"), "未开始");  fake.setRunning(true); page.settle(); ...
//      page.screenshot("realtime-test-page");   // <build>/screenshots/realtime-test-page.png
// Give the items a test looks at an objectName. Every warning or error Qt prints while the
// harness lives (QML errors, binding errors, console.warn, layout warnings) fails the test, unless
// the test takes it with takeWarnings().
//
// Main thread only; one harness at a time.
class PageHarness {
public:
    explicit PageHarness(QSize windowSize = QSize(900, 700));
    ~PageHarness();
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    // Loads a file of the module ("SystemSettingsPage.qml"), a QML file anywhere, or QML text
    // (which imports Vorlin.Ui itself). The root must be an Item; it fills the window. Returns
    // nullptr, with a test failure, when the component has errors.
    QQuickItem* load(const QString& moduleFile, const QVariantMap& initialProperties = {});
    QQuickItem* loadUrl(const QUrl& url, const QVariantMap& initialProperties = {});
    QQuickItem* loadText(const QByteArray& qml, const QVariantMap& initialProperties = {});

    QQmlEngine& engine();
    QQuickWindow* window() const;
    QQuickItem* root() const;

    // The first item named objectName below `within` (default: the whole window, open popups
    // included), searching visual children depth first; nullptr, with a test failure, when there
    // is none.
    QQuickItem* item(const QString& objectName, QQuickItem* within = nullptr) const;
    QList<QQuickItem*> items(const QString& objectName, QQuickItem* within = nullptr) const;

    // Shorthands on item(objectName): its text property, and whether it is visible and enabled on
    // screen (itself and all its ancestors).
    QString text(const QString& objectName) const;
    bool isVisible(const QString& objectName) const;
    bool isEnabled(const QString& objectName) const;
    // The text property of every item of that name that is visible on screen, in search order.
    QStringList visibleTexts(const QString& objectName) const;
    // The item's rectangle in the root's coordinates.
    QRectF geometry(const QString& objectName, QQuickItem* within = nullptr) const;
    static QRectF geometryIn(QQuickItem* item, QQuickItem* reference);

    // Clicks the middle of the item with the mouse, as a user would.
    void click(const QString& objectName);
    // Types Latin-1 text key by key into the item that has the focus.
    void type(const QByteArray& text);
    // Presses and releases one key (Tab, Return, Escape, …) as the keyboard would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The item with the keyboard focus (nullptr for none), and its objectName ("" for none).
    QQuickItem* focusedItem() const;
    QString focused() const;
    // The objectNames of the items that Tab reaches, one press at a time, `count` presses.
    QStringList tabChain(int count, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    void resize(QSize windowSize);
    // Lets bindings run and renders a frame, so layouts have placed their items; items destroyed
    // meanwhile are gone.
    void settle();
    // Settles until the condition holds or the time-out passes; returns the condition.
    bool settleUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = TestEnvironment::Patience);

    // Renders the window and writes it to <build>/screenshots/<name>.png; returns the image.
    QImage screenshot(const QString& name);
    // What the X server shows of the window, other programs' windows inside it included (the
    // scene alone lacks them); on an X display only. Written as screenshot() writes when a name
    // is given.
    QImage grabFromScreen(const QString& name = {});
    // The same under a dark system palette, which is then put back: a page that is always dark
    // looks the same as under the light one.
    QImage screenshotUnderDarkSystemPalette(const QString& name);

    // The warnings so far, which then no longer fail the test.
    QStringList takeWarnings();

private:
    QQuickItem* create(class QQmlComponent& component, const QVariantMap& initialProperties);
    void renderFrame();

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
};
