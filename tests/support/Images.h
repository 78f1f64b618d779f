#pragma once

#include <QImage>

// How many pixels of the image show anything (a blank image has none).
inline int visiblePixels(const QImage& image)
{
    int visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            visible += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return visible;
}
