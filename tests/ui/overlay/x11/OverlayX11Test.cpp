// The overlay's real windows on the test environment's X server, with openbox managing the
// screen and no compositor (but the one a test starts): focus, clicks, stacking, management,
// placement, shape and look.
#include "app/OverlayPosition.h"
#include "platform/x11/Workspace.h"
#include "platform/x11/X11Connection.h"
#include "qml/overlay/OverlayQuickWindow.h"
#include "qml/overlay/QuickOverlayPanel.h"
#include "qml/overlay/QuickOverlayWindows.h"
#include "qml/overlay/QuickToastWindow.h"
#include "support/KeyboardGrabber.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"
#include "support/X11TestWindows.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/overlay/QtOverlayScreens.h"
#include "ui/overlay/WindowStyle.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Owns a reply or event that xcb allocated with malloc, so it is released with free on every way
// out of a function. The deleter is a plain function pointer, so &std::free has to be passed along
// with the pointer. The pointer is null when a request failed, for instance because the window is
// gone, so callers test it before reading.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The overlay's windows, remembering the ones it made.
class RecordingWindows : public QuickOverlayWindows {
public:
    // The fixed false stands in for the desktop's compositor, so the windows keep the opaque,
    // shaped look in these tests. The compositor test uses a default-constructed
    // QuickOverlayWindows instead.
    RecordingWindows()
        : QuickOverlayWindows([] { return false; })
    {
    }
    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override
    {
        // The real panel is made by the base class and handed on unchanged; a raw pointer is kept
        // so that tests can reach its X window. The unchecked cast holds as long as the base makes
        // a QuickOverlayPanel.
        std::unique_ptr<OverlayPanel> made = QuickOverlayWindows::makePanel(frame, view);
        panel = static_cast<QuickOverlayPanel*>(made.get());
        return made;
    }
    std::unique_ptr<ToastWindow> makeToast(const QString& message) override
    {
        std::unique_ptr<ToastWindow> made = QuickOverlayWindows::makeToast(message);
        // Each new toast replaces the pointer to the one before, so a test reads it right after
        // the showToast it is interested in.
        lastToast = static_cast<QuickToastWindow*>(made.get());
        return made;
    }

    // Neither pointer owns anything: the caller of makePanel or makeToast does, and they dangle
    // once it lets go of the window. Both are null until the first window of their kind is made.
    QuickOverlayPanel* panel = nullptr;
    QuickToastWindow* lastToast = nullptr;
};

// A client of the test's own: a white window that openbox manages, and what it was sent.
class TestClient {
public:
    TestClient()
    {
        // A second connection, through Xlib, which click() needs for the XTest calls. Windows,
        // properties and events all go through the xcb connection x.
        m_display = XOpenDisplay(nullptr);
    }
    ~TestClient()
    {
        if (m_window)
            xcb_destroy_window(x.get(), m_window);
        // xcb buffers requests, so the destroy would otherwise stay in the client until something
        // else flushed it.
        xcb_flush(x.get());
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Maps a white window over the whole screen (full-screen when asked) and waits for its focus.
    bool openWindow(bool fullScreen)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
        m_window = xcb_generate_id(x.get());
        // The server reads the values in the order of their mask bits, so the background pixel
        // comes before the event mask. The three events chosen feed the counters: focus changes,
        // button presses, and MapNotify through the structure mask.
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS
                                                            | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, m_window, x.root(), 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // WM_CLASS is two strings, each ended by a zero byte: 13 + 1 + 12 + 1 = 27. The length is
        // given because a plain C-string conversion would stop at the first zero.
        const QByteArray wmClass("vorlin-target\0VorlinTarget\0", 27);
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        // A client may write its state itself while the window is still unmapped; the window
        // manager reads it when the window is mapped. Once mapped, a change would have to be asked
        // for with a message to the root.
        if (fullScreen) {
            const uint32_t state = x.atom("_NET_WM_STATE_FULLSCREEN", true);
            xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, m_window, x.atom("_NET_WM_STATE", true), XCB_ATOM_ATOM,
                                32, 1, &state);
        }
        xcb_map_window(x.get(), m_window);
        xcb_flush(x.get());
        // The activation request names a window the window manager must already know, hence the
        // wait for the map. The counters are not reset, so this wait and the one for focus mean
        // something for the first window of a client.
        if (!waitUntil([this] {
                readEvents();
                return maps > 0;
            }))
            return false;
        // Ask the window manager to activate it, as a pager would.
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = m_window;
        activate.type = x.atom("_NET_ACTIVE_WINDOW", true);
        activate.data.data32[0] = 2;
        activate.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, which is how EWMH requests reach the
        // window manager: it is the client that selects those events there.
        xcb_send_event(x.get(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&activate));
        xcb_flush(x.get());
        // If the window manager gave the focus at the map already, that event has been counted and
        // this returns at once.
        return waitUntil([this] {
            readEvents();
            return focusIns > 0;
        });
    }

    // Maps a window that no window manager places or activates (a menu, a tooltip) over the
    // given frame, on top of the stack.
    xcb_window_t openPopup(const QRect& frame)
    {
        const xcb_window_t popup = xcb_generate_id(x.get());
        const uint32_t overrideRedirect = 1;
        // Override-redirect makes the server map the window directly instead of passing the
        // request to the window manager. A new window starts on top of its siblings, which is what
        // puts it over the pill.
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, popup, x.root(), int16_t(frame.x()), int16_t(frame.y()),
                          uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(x.get(), popup);
        // Flushes without waiting, so the popup may not be in the stack yet on return; callers
        // poll with isShownAbove.
        xcb_flush(x.get());
        return popup;
    }

    // Empties the queue without blocking and adds to the counters. Nothing else updates them, so a
    // wait has to call this inside its condition, and a test has to call it before it reads a
    // count.
    void readEvents()
    {
        while (auto* event = xcb_poll_for_event(x.get())) {
            const Reply<xcb_generic_event_t> owned(event, &std::free);
            // The top bit marks events another client sent with SendEvent; masking it off lets
            // those count like the server's own.
            switch (event->response_type & 0x7f) {
            case XCB_FOCUS_IN:
                ++focusIns;
                break;
            case XCB_FOCUS_OUT:
                // Grabs by the window manager (its key bindings) are not a change of focus.
                if (reinterpret_cast<xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_NORMAL)
                    ++focusOuts;
                break;
            case XCB_BUTTON_PRESS:
                ++buttonPresses;
                break;
            case XCB_MAP_NOTIFY:
                ++maps;
                break;
            default:
                break;
            }
        }
    }

    void click(QPoint at)
    {
        // XTest input goes through the server's own choice of the window under the pointer,
        // including its input shape, so it shows where a user's click would land. An event sent
        // straight to a window would not. Screen -1 means the one the pointer is on.
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
    }

    // The top-level window (a child of the root) that holds `window`.
    xcb_window_t topLevel(xcb_window_t window) const
    {
        // A managed window sits inside a frame of the window manager, and it is that frame which
        // appears in stack(). Climbing stops at the child of the root; a window that is one
        // already, or whose query fails, is returned as it is.
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr),
                                               &std::free);
            if (!tree || tree->parent == x.root() || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    // The root's children from the bottom of the stack to the top.
    QList<xcb_window_t> stack() const
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr),
                                           &std::free);
        QList<xcb_window_t> windows;
        // A failed query gives an empty list, so that lookups in it simply find nothing.
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                windows.append(children[i]);
        }
        return windows;
    }

    bool isShown(xcb_window_t window) const
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr), &std::free);
        // Viewable means that the window and all its ancestors are mapped. A destroyed window has
        // no reply and counts as not shown.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Whether `window` is shown above `other` in the root's stack.
    bool isShownAbove(xcb_window_t window, xcb_window_t other) const
    {
        const QList<xcb_window_t> windows = stack();
        // Both positions come from one snapshot of the stack. Without the check for `other`, its
        // index of -1 would place every listed window above it. The arguments must be children of
        // the root, so a managed window goes through topLevel() first.
        return isShown(window) && windows.contains(other) && windows.indexOf(window) > windows.indexOf(other);
    }

    bool isOverrideRedirect(xcb_window_t window) const
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr), &std::free);
        return attributes && attributes->override_redirect;
    }

    QList<xcb_window_t> clientList() const
    {
        const QByteArray bytes = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        QList<xcb_window_t> windows;
        // The property is a packed array of 32-bit window ids, taken four bytes at a time; an
        // absent or empty property gives an empty list.
        for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
            windows.append(*X11Connection::first<xcb_window_t>(bytes.mid(at, 4)));
        return windows;
    }

    // The window's frame on the root.
    QRect geometry(xcb_window_t window) const
    {
        Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr),
                                             &std::free);
        // GetGeometry reports a position relative to the parent, which may be a window manager's
        // frame. Translating the window's own 0,0 gives its place on the root instead.
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr),
            &std::free);
        // The null rectangle matches none of the frames the tests wait for, so polling goes on
        // until the window answers.
        if (!size || !origin)
            return {};
        return {origin->dst_x, origin->dst_y, size->width, size->height};
    }

    // The colour of one pixel of the screen, as a grab of the root window shows it.
    QColor pixel(QPoint at) const
    {
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(x.get(), xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), int16_t(at.x()),
                                                       int16_t(at.y()), 1, 1, ~0u),
                                nullptr),
            &std::free);
        // The invalid colour returned here reads as red 0 and differs from white, so a failed grab
        // does not pass for the painted pill or the cut corner.
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return {};
        const uint8_t* data = xcb_get_image_data(image.get());
        // The bytes are taken as blue, green, red, the layout of a little-endian 0x00RRGGBB pixel.
        return QColor(data[2], data[1], data[0]);
    }

    X11Connection x;
    // Totals since the client was made, as of the last readEvents().
    int focusIns = 0;
    int focusOuts = 0;
    int buttonPresses = 0;
    int maps = 0;

private:
    Display* m_display = nullptr;
    xcb_window_t m_window = XCB_NONE;
};

// Gives each test its own settings file, window manager, client and recorded windows. A test opens
// a client window if it needs one, writes any settings, then calls make() and drives the
// controller it returns.
class OverlayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests use winId() as an X window id, which holds on Qt's xcb platform alone. A
        // failed assertion in SetUp also skips the test body.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run with QT_QPA_PLATFORM=xcb under scripts/test-env";
        const QString file = TestEnvironment::home() + QStringLiteral("/overlay-x11-settings.json");
        // The file name is the same for all tests, so a leftover one would carry a setting such as
        // the top-right position into the next test.
        QFile::remove(file);
        m_previousSettings =
            SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{.filePath = file}));
        ASSERT_TRUE(windowManager.isRunning());
        ASSERT_TRUE(client.x.ok());
    }
    void TearDown() override
    {
        // The controller goes while the store it ran with is still the default, and before the
        // fixture's windows, to which it holds a plain pointer.
        controller.reset();
        SettingsManager::replaceDefaultsForTesting(m_previousSettings);
    }

    FloatingWindowController& make()
    {
        // Static, so that the pointer given to the controller stays valid for its whole life, and
        // built at the first call, when the application object exists.
        static const QtOverlayScreens screens;
        // The lock and the front application's icon are faked; screens, workspace and scheduling
        // are real. The lock lambda looks at lockCheck and locked at each call, so a test can
        // change them after make() too. The observer is kept in lockChanged for announceLock().
        controller = std::make_unique<FloatingWindowController>(FloatingWindowController::Dependencies{
            .windows = &windows,
            .screens = &screens,
            .workspace = &Workspace::shared(),
            .scheduleOnMain = &Dispatch::scheduleOnMain,
            .frontmostAppIcon = [] { return QPixmap(18, 18); },
            .isScreenLocked = [this] { return lockCheck ? lockCheck() : locked; },
            .observeLock = [this](QObject*, std::function<void(bool)> changed) { lockChanged = std::move(changed); },
            .view = FloatingWindowView::Dependencies::standard(),
        });
        return *controller;
    }

    // The screen locks or unlocks, as the screen lock would tell the overlay.
    void announceLock(bool value)
    {
        // Set before the callback runs, so an overlay that asks isScreenLocked from within it gets
        // the answer it has just been told.
        locked = value;
        ASSERT_TRUE(lockChanged);
        lockChanged(value);
    }

    // Needs make() and a panel already made by the controller; until then windows.panel is null.
    xcb_window_t panelWindow() const { return xcb_window_t(windows.panel->window().winId()); }

    // Members are destroyed in reverse order, so the window manager is there before the client
    // connects and outlasts all the windows declared below it.
    WindowManager windowManager;
    TestClient client;
    X11TestWindows desktop; // its windows go before the window manager
    RecordingWindows windows;
    std::unique_ptr<FloatingWindowController> controller;
    bool locked = false;
    std::function<bool()> lockCheck; // in place of `locked`
    std::function<void(bool)> lockChanged;

private:
    std::shared_ptr<SettingsStore> m_previousSettings;
};

} // namespace

TEST_F(OverlayX11Test, TheFocusedWindowKeepsTheKeyboardAndClicksGoThroughTheOverlay)
{
    ASSERT_TRUE(client.openWindow(false));
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    // Turns the event loop for a while between steps, so that shows, resizes and animations really
    // reach the server. Calls made back to back could skip the very windows that might take the
    // focus.
    const auto run = [](std::chrono::milliseconds time) { TestEnvironment::spin(time); };
    overlay.startLiveRecording();
    run(200ms);
    overlay.updateLiveText("你好，世界");
    overlay.showToast("你刚才说得有点短，再多说一点试试", 2.5);
    run(400ms);
    overlay.startRecording();
    run(400ms);
    overlay.startRecognizing();
    overlay.showToast("你还没登录，先登录再试试", 2.5);
    run(400ms);
    overlay.finishRecognizing();
    run(800ms);
    overlay.enterLongRecordingMode();
    run(400ms);
    overlay.exitLongRecordingMode();
    overlay.highlightWindow();
    run(1000ms);
    // The counts are as old as the last read, so the queue is emptied before the absence of a
    // focus loss is checked.
    client.readEvents();
    EXPECT_EQ(client.focusOuts, 0) << "the overlay never took the focus";

    // A click in the middle of the raised pill lands on the window below it.
    overlay.showWindow();
    ASSERT_TRUE(waitUntil([&] { return windows.panel->window().isExposed(); }));
    // The frame is taken from the server, not from Qt, since the click is given in root
    // coordinates.
    const QRect pill = client.geometry(panelWindow());
    client.click(pill.center());
    EXPECT_TRUE(waitUntil([&] {
        client.readEvents();
        return client.buttonPresses > 0;
    }));
    // The press was delivered without the click moving the focus away, which a click on a
    // focusable overlay would have done.
    EXPECT_EQ(client.focusOuts, 0);
}

TEST_F(OverlayX11Test, NeitherPanelNorToastIsManagedAndTheRaisedPanelIsAboveAFullScreenWindow)
{
    ASSERT_TRUE(client.openWindow(true));
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    overlay.showToast("切换到新的麦克风", 3);
    ASSERT_TRUE(waitUntil([&] { return windows.lastToast && windows.lastToast->window().isVisible(); }));
    const xcb_window_t toast = xcb_window_t(windows.lastToast->window().winId());
    // Both ids show up as direct children of the root because nobody put them into a frame; for a
    // managed window the frame would be listed instead.
    ASSERT_TRUE(waitUntil([&] { return client.stack().contains(panelWindow()) && client.stack().contains(toast); }));

    EXPECT_TRUE(client.isOverrideRedirect(panelWindow()));
    EXPECT_TRUE(client.isOverrideRedirect(toast));
    const QList<xcb_window_t> managed = client.clientList();
    // Without this, an empty client list would let the two checks below pass for the wrong reason.
    EXPECT_FALSE(managed.isEmpty()) << "openbox lists the windows it manages";
    EXPECT_FALSE(managed.contains(panelWindow()));
    EXPECT_FALSE(managed.contains(toast));

    // openbox keeps its full-screen window on top of its own stack; a raise puts the pill over it.
    overlay.showWindow();
    ASSERT_TRUE(waitUntil([&] {
        const QList<xcb_window_t> stack = client.stack();
        // The client's window is looked up through its frame. While the list is empty, value(0) is
        // 0, topLevel gives it back and its index is -1, which the check on target rejects.
        const qsizetype target = stack.indexOf(client.topLevel(client.clientList().value(0)));
        return target >= 0 && stack.indexOf(panelWindow()) > target;
    })) << "the panel is above the full-screen window in the root's stacking order";
}

TEST_F(OverlayX11Test, AWindowThatComesInFrontOfThePillGoesUnderItAgain)
{
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    ASSERT_TRUE(waitUntil([&] { return windows.panel->window().isExposed(); }));

    // A popup over the pill activates no application: only its coming in front raises the pill.
    const xcb_window_t popup = client.openPopup(client.geometry(panelWindow()).adjusted(-10, -10, 10, 10));
    // The margins make the 30 by 6 pill's popup 50 by 26, so it covers the pill completely. The
    // condition cannot hold before the popup is in the stack, so an early poll does not pass by
    // accident.
    EXPECT_TRUE(waitUntil([&] { return client.isShownAbove(panelWindow(), popup); }))
        << "the panel is above the popup in the root's stacking order";
}

TEST_F(OverlayX11Test, APillRaisedOverALockersWindowLeavesItWhenTheLockIsAnnounced)
{
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    ASSERT_TRUE(waitUntil([&] { return windows.panel->window().isExposed(); }));

    // The locker covers the screen first; its window coming in front raises the pill over it.
    const xcb_window_t locker = client.openPopup(QRect(0, 0, 1280, 800));
    // The pill has to be seen on top first; otherwise the wait after the announcement would be
    // satisfied by a pill that never got there.
    ASSERT_TRUE(waitUntil([&] { return client.isShownAbove(panelWindow(), locker); }));
    announceLock(true);
    // Either way of leaving passes: a hidden pill and one lower in the stack both make
    // isShownAbove false.
    ASSERT_TRUE(waitUntil([&] { return !client.isShownAbove(panelWindow(), locker); }))
        << "the pill is not above the locker once the lock is announced";
    TestEnvironment::spin(300ms); // the cover's second raise is due 0.1 s after the first
    EXPECT_FALSE(client.isShownAbove(panelWindow(), locker));

    announceLock(false);
    // The locker's window is still mapped, so the pill has to be shown and raised over it once
    // more, not just left alone.
    EXPECT_TRUE(waitUntil([&] { return client.isShownAbove(panelWindow(), locker); })) << "shown again at the unlock";
}

// A locker that tells nobody (i3lock) is a lock to the overlay as well: the pill, which raises
// itself over whatever covers it and at every key up, stays under the locker's window.
TEST_F(OverlayX11Test, ThePillStaysUnderALockerThatTellsNobody)
{
    // Asks the real lock check, not the fixture's flag, and announceLock() is not used here: the
    // overlay has to find out about the lock by itself.
    lockCheck = FloatingWindowController::Dependencies::standard().isScreenLocked;
    EXPECT_FALSE(lockCheck());
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    ASSERT_TRUE(waitUntil([&] { return windows.panel->window().isExposed(); }));
    // Taken with the pill already exposed, so that a shown window missing from this list can be
    // told to be the locker's.
    const QList<xcb_window_t> before = client.stack();

    I3Lock locker;
    ASSERT_TRUE(locker.isRunning());
    EXPECT_TRUE(waitUntil([&] { return lockCheck(); }));
    const auto lockerWindow = [&] {
        for (const xcb_window_t window : client.stack()) {
            if (!before.contains(window) && client.isShown(window))
                return window;
        }
        return xcb_window_t(XCB_NONE);
    };
    // The check for a window comes first because isShownAbove is also false for XCB_NONE, which
    // would end the wait before the locker covers anything.
    ASSERT_TRUE(waitUntil([&] { return lockerWindow() != XCB_NONE && !client.isShownAbove(panelWindow(), lockerWindow()); }));
    overlay.showWindow();
    overlay.startLiveRecording();
    // Time for a delayed raise to arrive; checking straight after the two calls would miss one.
    TestEnvironment::spin(500ms);
    EXPECT_FALSE(client.isShownAbove(panelWindow(), lockerWindow()));
}

TEST_F(OverlayX11Test, ThePillTakesTheLookOfACompositorThatStartsOrStopsWhileItSitsIdle)
{
    FloatingWindowView view(WindowStyle::small(), FloatingWindowView::Dependencies::standard()); // outlives the panel
    QuickOverlayWindows following; // the desktop's compositor, as the application has it
    // The frame counts y upwards from the bottom of the screen: 5 above the edge and 6 high on 800
    // rows puts the top at 789.
    const std::unique_ptr<OverlayPanel> made = following.makePanel(QRectF(625, 5, 30, 6), view);
    OverlayQuickWindow& pill = static_cast<QuickOverlayPanel&>(*made).window();
    made->raise();
    ASSERT_TRUE(waitUntil([&] { return pill.isExposed(); }));
    ASSERT_EQ(pill.color(), OverlayQuickWindow::opaqueBackground()) << "no compositor runs yet";

    ASSERT_TRUE(desktop.connected());
    // A compositing manager announces itself by owning the selection _NET_WM_CM_Sn, with n the
    // screen number, so _NET_WM_CM_S0 on screen 0. Owning it is enough to look like one here;
    // nothing is composited.
    const QByteArray managerSelection = "_NET_WM_CM_S" + QByteArray::number(client.x.screenNumber());
    const xcb_window_t manager = desktop.selectionOwner(managerSelection.constData());
    EXPECT_TRUE(waitUntil([&] { return pill.color() == QColor(Qt::transparent); })) << "a compositor that starts";
    EXPECT_TRUE(pill.mask().isEmpty()) << "no longer shaped";
    // The server drops a selection when its owner window is destroyed, which is also what a
    // quitting compositor leaves behind.
    desktop.destroy(manager);
    EXPECT_TRUE(waitUntil([&] { return pill.color() == OverlayQuickWindow::opaqueBackground(); }))
        << "a compositor that quits";
    EXPECT_FALSE(pill.mask().isEmpty()) << "shaped again";
}

TEST_F(OverlayX11Test, ThePillSitsAtBottomCentreShapedToItsOutline)
{
    // The white window is the backdrop that lets the pixel checks below tell a cut corner from a
    // painted one.
    ASSERT_TRUE(client.openWindow(false));
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    // 1280 x 800 with no panels: 5 points above the bottom edge, centred.
    ASSERT_TRUE(waitUntil([&] { return client.geometry(panelWindow()) == QRect(625, 789, 30, 6); }))
        << "at " << client.geometry(panelWindow()).x() << ", " << client.geometry(panelWindow()).y();
    // The same place as 625, 789 on the server, with y counted from the bottom: 800 - 789 - 6 = 5.
    EXPECT_EQ(overlay.windowFrame(), QRectF(625, 5, 30, 6));

    // No compositor: the middle is black at 0.3 over grey, the cut corner shows the white window below.
    const QColor painted = QColor::fromRgbF(0.7 * 0.5, 0.7 * 0.5, 0.7 * 0.5);
    // Polled because the geometry can be right before the first frame is drawn. The point is the
    // pill's centre, 625 + 15 and 789 + 3; a tolerance of 3 allows for rounding in the blend.
    ASSERT_TRUE(waitUntil([&] {
        const QColor middle = client.pixel({640, 792});
        return std::abs(middle.red() - painted.red()) <= 3;
    })) << "the pill is drawn opaque";
    EXPECT_EQ(client.pixel({625, 789}), QColor(Qt::white)) << "the top-left corner is cut away";
    // The last pixel inside the frame: 625 + 29 and 789 + 5.
    EXPECT_EQ(client.pixel({654, 794}), QColor(Qt::white)) << "and the bottom-right one";
    EXPECT_NE(client.pixel({627, 792}), QColor(Qt::white)) << "the left end inside the outline is drawn";
}

TEST_F(OverlayX11Test, ThePillAndItsToastsStayInsideTheWorkArea)
{
    ASSERT_TRUE(client.openWindow(false));
    // Written before make(), so the controller starts out with this position.
    SettingsManager::set(SettingsStore::Value(QStringLiteral("top_right")), OverlayPosition::Key);
    FloatingWindowController& overlay = make();
    overlay.showWindow();
    // 1280 - 5 - 30 = 1245 from the left, and 5 from the top.
    ASSERT_TRUE(waitUntil([&] { return client.geometry(panelWindow()) == QRect(1245, 5, 30, 6); }));

    // A panel with its status area starts along the top edge after the overlay (as at a login).
    ASSERT_TRUE(desktop.connected());
    desktop.topPanel(30);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->availableGeometry() == QRect(0, 30, 1280, 770); }))
        << "openbox takes the panel's room off its work area";
    // No call is made on the overlay in between: it has to follow the work area by itself, from 5
    // to 30 + 5 = 35.
    EXPECT_TRUE(waitUntil([&] { return client.geometry(panelWindow()) == QRect(1245, 35, 30, 6); }))
        << "at " << client.geometry(panelWindow()).x() << ", " << client.geometry(panelWindow()).y();

    // A toast wider than the box, at the right-hand corner.
    overlay.showToast(QStringLiteral("识别失败: 网络异常（连接超时），请检查网络后再试"), 2.5);
    ASSERT_TRUE(waitUntil([&] { return windows.lastToast && windows.lastToast->window().isVisible(); }));
    const xcb_window_t toast = xcb_window_t(windows.lastToast->window().winId());
    EXPECT_TRUE(waitUntil([&] {
        const QRect at = client.geometry(toast);
        // The width check makes sure this really is the wide case, as a narrow toast would fit at
        // the corner anyway. Containment is tested against the area without the top panel's 30
        // rows.
        return at.width() > 75 && screen->availableGeometry().contains(at);
    })) << "at " << client.geometry(toast).x() << ", " << client.geometry(toast).y() << " wide "
        << client.geometry(toast).width();
}
