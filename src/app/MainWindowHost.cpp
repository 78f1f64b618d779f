#include "MainWindowHost.h"

#include "platform/system/WindowSizing.h"
#include "platform/x11/WindowRole.h"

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
    std::unique_ptr<QWindow> window = factory() ? factory()() : nullptr;
    if (!window)
        window = std::make_unique<QWindow>();
    window->setObjectName(Identity);
    window->setTitle(Title);
    WindowSizing::centreWithinScreen(*window, ContentSize);
    WindowRole::set(*window, Identity);
    return window;
}

} // namespace MainWindowHost
