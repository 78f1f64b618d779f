#pragma once

#include <QPixmap>

class Workspace;

// The icon of the application that will receive typed text, for the overlay. Traces go to
// standard output only. GUI thread.
class AppIconProvider {
public:
    AppIconProvider() = delete;

    // The frontmost application's icon, else the generic application icon; always 18 by 18.
    static QPixmap getFrontmostAppIcon();
    static QPixmap getFrontmostAppIcon(Workspace& workspace);

    static constexpr int IconSize = 18;
};
