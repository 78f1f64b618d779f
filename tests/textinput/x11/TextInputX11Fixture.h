#pragma once

#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "platform/accessibility/AccessibilityTextWatch.h"
#include "platform/input/KeyEventPoster.h"
#include "platform/x11/Workspace.h"
#include "platform/x11/X11ClipboardOwner.h"
#include "platform/x11/X11Pasteboard.h"
#include "support/FakeInputMonitor.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"
#include "textinput/TextInputMgr.h"
#include "textinput/x11/TextTarget.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// The text-input manager on the real desktop of the test environment: X server, openbox, the
// accessibility bus and a clipboard of its own per test, typing into the text-target programs.
// "The user's clipboard" is held by another client (userClipboard) unless a test says otherwise.
class TextInputX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        s_windowManager = new WindowManager;
        ASSERT_TRUE(s_windowManager->isRunning());
        s_focusTracker = new AccessibilityFocusTracker;
        ASSERT_TRUE(s_focusTracker->start());
        s_textWatch = new AccessibilityTextWatch;
        ASSERT_TRUE(s_textWatch->start());
    }
    static void TearDownTestSuite()
    {
        delete s_textWatch;
        s_textWatch = nullptr;
        delete s_focusTracker;
        s_focusTracker = nullptr;
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    void SetUp() override
    {
        m_pasteboard = std::make_unique<X11Pasteboard>();
        m_primary = std::make_unique<X11Pasteboard>("PRIMARY");
        m_poster = std::make_unique<KeyEventPoster>(m_monitor);
        m_manager = std::make_unique<TextInputMgr>(managerOptions());
    }
    void TearDown() override
    {
        m_manager.reset();
        m_poster.reset();
        m_primary.reset();
        m_pasteboard.reset();
        m_userClipboard.reset();
    }

    TextInputMgr::Options managerOptions()
    {
        return {
            .workspace = &Workspace::shared(),
            .pasteboard = m_pasteboard.get(),
            .primarySelection = m_primary.get(),
            .poster = m_poster.get(),
            .lockPolicy = &m_lockPolicy,
            .isProcessTrusted = [] { return true; },
            .hasSyntheticInput = [] { return true; },
            .showAlert = [this](const Alert::Content&, std::function<void()> dismissed) {
                m_alertDismissers.append(std::move(dismissed));
            },
            .ownProcessId = QCoreApplication::applicationPid(),
            .focusTracker = s_focusTracker,
            .textWatch = s_textWatch,
        };
    }

    // The bus is not asked: every text is pasted.
    TextInputMgr::Options pastingOptions()
    {
        TextInputMgr::Options options = managerOptions();
        options.isProcessTrusted = [] { return false; };
        return options;
    }

    // Another client owns the clipboard with this text and a PNG, as the user left it.
    void holdUserClipboard()
    {
        m_userClipboard = std::make_unique<X11ClipboardOwner>();
        ASSERT_TRUE(m_userClipboard->own(userClipboardItems()));
    }
    static Pasteboard::Snapshot userClipboardItems()
    {
        return {
            {.target = "UTF8_STRING", .type = "UTF8_STRING", .data = QByteArray("用户的剪贴板")},
            {.target = "image/png", .type = "image/png", .data = QByteArray("\x89PNG\r\n\x1a\n fake", 13)},
        };
    }

    // Until the focus events have named that process's focused field: it is focused before the
    // target says it is ready, but the event may still be on its way on a loaded machine.
    static bool waitUntilTracked(qint64 processIdentifier)
    {
        return TestEnvironment::waitUntil([&] {
            const std::optional<AccessibilityElement> application = AccessibilityElement::application(processIdentifier);
            return application && s_focusTracker->focusedElement(*application);
        });
    }

    // The clipboard as another client reads it once the manager's last paste is over.
    Pasteboard::Snapshot clipboardNow() { return m_manager ? clipboardNow(*m_manager) : X11Pasteboard().snapshot(); }
    static Pasteboard::Snapshot clipboardNow(TextInputMgr& manager)
    {
        manager.settlePastes();
        return X11Pasteboard().snapshot();
    }

    static TextTarget::Options qt(const QString& text) { return {.toolkit = TextTarget::Toolkit::Qt, .text = text}; }
    static TextTarget::Options gtk(const QString& text) { return {.toolkit = TextTarget::Toolkit::Gtk, .text = text}; }
    static TextTarget::Options inaccessible(TextTarget::Options options)
    {
        options.accessible = false;
        return options;
    }

    static inline WindowManager* s_windowManager = nullptr;
    static inline AccessibilityFocusTracker* s_focusTracker = nullptr;
    static inline AccessibilityTextWatch* s_textWatch = nullptr;
    FakeInputMonitor m_monitor;
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11Pasteboard> m_primary;
    std::unique_ptr<KeyEventPoster> m_poster;
    GrabLockerCheck m_grabLockers;
    ScreenLockPolicy m_lockPolicy{{.grabLockers = &m_grabLockers}};
    std::unique_ptr<TextInputMgr> m_manager;
    std::unique_ptr<X11ClipboardOwner> m_userClipboard;
    QList<std::function<void()>> m_alertDismissers;
};
