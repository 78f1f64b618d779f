/*
 * Sets up a coordinator together with the shell around it, with fakes at the edges. Tests send key
 * and mouse events through monitor, and read warnings from alerts and quit requests from quits.
 * SetUp() builds the shortcut stack first and the delegate last, and TearDown() goes in reverse,
 * because the dependencies hold plain pointers into the stack.
 */
#pragma once

#include "app/AppDelegate.h"
#include "app/CoordinatorFixture.h"
#include "localASR/LocalASRService.h"
#include "platform/system/StatusItem.h"
#include "shortcut/ShortcutTestStack.h"
#include "support/FakeInputMonitor.h"

// The coordinator with the hot-key registry on a fake input monitor, the status item, an input
// device list, and a delegate whose warnings and quit are noted.
class ShellFixture : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        m_stack = std::make_unique<ShortcutTestStack>(monitor); // before the store of the fixture
        m_previousRegistry = Shortcut::replaceSharedForTesting(&m_stack->registry); // the readers' too
        devices->sources = {
            FakeAudioDeviceBackend::source("alsa_input.pci.analog", "内置麦克风", AudioTransport::BuiltIn),
            FakeAudioDeviceBackend::source("alsa_input.usb.headset", "耳机", AudioTransport::Usb),
        };
        devices->defaultSource = "alsa_input.pci.analog";
        CoordinatorFixture::SetUp();
        m_delegate = std::make_unique<AppDelegate>(delegateDependencies());
    }

    void TearDown() override
    {
        m_delegate.reset();
        CoordinatorFixture::TearDown();
        // The shared registry has to be put back before the stack goes, or the shared pointer
        // would be left pointing at a destroyed registry.
        Shortcut::replaceSharedForTesting(m_previousRegistry);
        m_stack.reset();
    }

    AppSetupHelper::Dependencies dependencies() override
    {
        AppSetupHelper::Dependencies dependencies = CoordinatorFixture::dependencies();
        // These point into m_stack, so SetUp() must have created it before this override is
        // called.
        dependencies.shortcuts = &m_stack->registry;
        dependencies.mouseMiddle = &m_stack->mouse;
        dependencies.makeStatusItem = [] { return std::make_unique<StatusItem>(); };
        return dependencies;
    }

    AppDelegate::Dependencies delegateDependencies()
    {
        // The coordinator is passed as a function and looked up at the time of use, while the
        // plain pointers are read once, here.
        return {
            .coordinator = [this]() -> AppSetupHelper& { return coordinator(); },
            .inputManager = inputManager.get(),
            .localASR = localASR.get(),
            .shortcuts = &m_stack->registry,
            .overlay = [this] { return &overlay; },
            .showWarning = [this](const QString& message, const QString& text) { alerts.append(message + " / " + text); },
            .quit = [this] { ++quits; },
        };
    }

    ShortcutTestStack& stack() { return *m_stack; }
    AppDelegate& delegate() { return *m_delegate; }

    // Declared before m_stack and so destroyed after it; the stack is built on this monitor.
    FakeInputMonitor monitor;
    std::shared_ptr<LocalASRService> localASR = LocalASRService::create();
    QStringList alerts;
    int quits = 0;

private:
    std::unique_ptr<ShortcutTestStack> m_stack;
    Shortcut* m_previousRegistry = nullptr;
    std::unique_ptr<AppDelegate> m_delegate;
};
