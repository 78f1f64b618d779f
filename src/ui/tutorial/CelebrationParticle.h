#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <chrono>

class QRandomGenerator;

// One emoji of the tutorial's celebration: where it starts (below the bottom edge) and its flight
// up to around the top edge, fading out. View coordinates: points, origin top left.
struct CelebrationParticle {
    QString id; // a new random identifier
    QString emoji;
    double x = 0;
    double y = 0;
    double size = 0; // font size, points
    double opacity = 1;
    // The flight: after `delay`, along an ease-out curve of `duration`.
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds duration{0};
    double targetX = 0;
    double targetY = 0;

    static constexpr int count = 30;
    static const QStringList emojis; // "🎉", "✨", "🎊", "⭐️", "💫", "🌟"

    // Thirty particles over a screen of that size, i × 50 ms apart, drawn from the generator.
    // x lies in [100, W − 100] (W / 2 on a screen narrower than 200), y at H + 50, size in
    // [20, 40]; each flight lasts 2 to 3 s and ends with y in [−100, 100], x moved by −50 to 50.
    static QList<CelebrationParticle> make(const QSizeF& screen, QRandomGenerator& random);

    // For QML: id, emoji, x, y, size, opacity, delayMs, durationMs, targetX, targetY.
    QVariantMap toVariantMap() const;
};
