// The main window opens at the size the user last left it: stored once a resize settles and when
// the window hides, read back only as a usable size, and fitted to the screen again on opening.
#include "app/MainWindowHost.h"
#include "app/WindowSizeMemory.h"
#include "support/TemporarySettings.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using TestEnvironment::waitUntil;

TEST(WindowSizeMemory, TheSizeIsStoredWhenAResizeSettlesAndWhenTheWindowHides)
{
    TemporarySettings settings;
    QWindow window;
    WindowSizeMemory::follow(window, settings.store());
    window.resize(900, 640);
    EXPECT_FALSE(WindowSizeMemory::remembered(settings.store())) << "nothing before the window shows";

    window.show();
    window.resize(910, 650);
    // The size is written only after the resize settles, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return WindowSizeMemory::remembered(settings.store()) == QSize(910, 650); }));
    window.resize(920, 660);
    // The window must have taken the new size before it hides, since hiding stores the size it has
    // then. The check after hide() does not wait, so the store has to happen within that call.
    ASSERT_TRUE(waitUntil([&] { return window.size() == QSize(920, 660); }));
    window.hide();
    EXPECT_EQ(WindowSizeMemory::remembered(settings.store()), QSize(920, 660)) << "at once when it hides";
}

TEST(WindowSizeMemory, OnlyAUsableSizeIsRememberedAndTheNextWindowOpensAtIt)
{
    TemporarySettings settings;
    // One unusable side discards the pair: zero, negative or far too large, each beside a side
    // that is fine by itself.
    for (const auto& [width, height] : {std::pair{0, 600}, {800, -1}, {100000, 600}}) {
        settings.store().setInteger(WindowSizeMemory::WidthKey, width);
        settings.store().setInteger(WindowSizeMemory::HeightKey, height);
        EXPECT_FALSE(WindowSizeMemory::remembered(settings.store())) << width << " x " << height;
    }
    // The height is still the valid 600 of the last pass, so the text in place of a number is what
    // makes the size unusable.
    settings.store().setString(WindowSizeMemory::WidthKey, QStringLiteral("wide"));
    EXPECT_FALSE(WindowSizeMemory::remembered(settings.store()));

    settings.store().setInteger(WindowSizeMemory::WidthKey, 500);
    settings.store().setInteger(WindowSizeMemory::HeightKey, 350);
    EXPECT_EQ(MainWindowHost::makeMainWindow()->size(), QSize(500, 350));
    settings.store().setInteger(WindowSizeMemory::HeightKey, 5000);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The height is cut to the allowed share of the screen's available height, with the fraction
    // dropped.
    EXPECT_EQ(MainWindowHost::makeMainWindow()->size().height(), int(available.height() * MainWindowHost::ScreenShare))
        << "fitted to the screen again";
}
