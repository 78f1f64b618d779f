/*
 * Builds the main window in a fixed order: the registered factory supplies the content, the host
 * names and titles it, sizes it from the remembered or default size, and then hands it to
 * WindowSizeMemory::follow and WindowRole.
 */
#include "MainWindowHost.h"

#include "app/WindowSizeMemory.h"
#include "platform/system/WindowSizing.h"
#include "platform/x11/WindowRole.h"
#include "util/SettingsManager.h"

#include <QWindow>

namespace MainWindowHost {

namespace {

ContentFactory& factory()
{
    static ContentFactory registered; // main thread only
    return registered;
}

} // namespace

void setContentFactory(ContentFactory newFactory)
{
    factory() = std::move(newFactory);
}

std::unique_ptr<QWindow> makeMainWindow()
{
    // An unset factory and one that returns null both end in the plain window below.
    std::unique_ptr<QWindow> window = factory() ? factory()() : nullptr;
    if (!window)
        window = std::make_unique<QWindow>();
    window->setObjectName(Identity);
    window->setTitle(Title);
    SettingsStore& settings = SettingsManager::defaults();
    WindowSizing::centreWithinScreen(*window, WindowSizeMemory::remembered(settings).value_or(ContentSize), ScreenShare);
    WindowSizeMemory::follow(*window, settings);
    WindowRole::set(*window, Identity);
    return window;
}

} // namespace MainWindowHost
