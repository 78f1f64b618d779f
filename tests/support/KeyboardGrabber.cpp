/*
 * Takes the keyboard away from the program under test, either through an X connection of its own
 * or by running a real locker. Requests without a reply are followed by sync(), so their effect is
 * on the server before the caller goes on. The locker's destructor likewise waits until the grab
 * is seen to be gone.
 */
#include "support/KeyboardGrabber.h"

#include "platform/x11/KeyboardGrabProbe.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <memory>

bool KeyboardGrabber::grab()
{
    // Waiting for the reply makes sync() unnecessary here; the reply is malloc'ed by xcb and must
    // be freed.
    const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(m_x.get(),
                                xcb_grab_keyboard(m_x.get(), 0, m_x.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void KeyboardGrabber::release()
{
    xcb_ungrab_keyboard(m_x.get(), XCB_CURRENT_TIME);
    sync();
}

xcb_window_t KeyboardGrabber::show(const QRect& frame, bool overrideRedirect)
{
    const xcb_window_t id = xcb_generate_id(m_x.get());
    // With override-redirect set, a window manager leaves the window's mapping and position alone.
    const uint32_t value = overrideRedirect ? 1 : 0;
    xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, id, m_x.root(), int16_t(frame.x()), int16_t(frame.y()),
                      uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &value);
    xcb_map_window(m_x.get(), id);
    sync();
    return id;
}

void KeyboardGrabber::hide(xcb_window_t window)
{
    xcb_unmap_window(m_x.get(), window);
    sync();
}

QRect KeyboardGrabber::screen()
{
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> root(
        xcb_get_geometry_reply(m_x.get(), xcb_get_geometry(m_x.get(), m_x.root()), nullptr), &std::free);
    // An empty rectangle means the server gave no reply.
    return root ? QRect(0, 0, root->width, root->height) : QRect();
}

void KeyboardGrabber::sync()
{
    // The server handles a connection's requests in order, so this reply proves that the earlier
    // ones were processed. The focus itself is not used.
    std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
}

I3Lock::I3Lock()
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("i3lock"), {QStringLiteral("--nofork"), QStringLiteral("--color=203040")});
    // Waits for the process to start, not for its grab, which may come later.
    m_process.waitForStarted(5000);
}

I3Lock::~I3Lock()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The server lets the grab go when it sees the connection closed, a moment after the exit.
    KeyboardGrabProbe probe;
    // A probe without an answer counts as not grabbed and ends the wait.
    TestEnvironment::waitUntil([&] { return !probe.isGrabbedByAnotherClient().value_or(false); });
}
