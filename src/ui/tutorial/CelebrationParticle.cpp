/*
 * Creates the randomised emoji flights of the tutorial's celebration and converts each one to a
 * map for QML. make draws everything but the identifier from the caller's generator, so the order
 * of the draws decides what a given seed produces.
 */
#include "CelebrationParticle.h"

#include <QRandomGenerator>
#include <QUuid>

const QStringList CelebrationParticle::emojis = {
    QStringLiteral("🎉"), QStringLiteral("✨"), QStringLiteral("🎊"),
    QStringLiteral("⭐️"), QStringLiteral("💫"), QStringLiteral("🌟"),
};

namespace {

double uniform(QRandomGenerator& random, double low, double high)
{
    return low + random.bounded(1.0) * (high - low);
}

} // namespace

QList<CelebrationParticle> CelebrationParticle::make(const QSizeF& screen, QRandomGenerator& random)
{
    const double width = screen.width();
    QList<CelebrationParticle> particles;
    for (int i = 0; i < count; ++i) {
        CelebrationParticle particle;
        particle.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        particle.emoji = emojis.at(int(random.bounded(quint32(emojis.size()))));
        // At a width of 800 x falls between 100 and 700. Below 200 the upper bound would drop
        // under the lower one, so the middle is used.
        particle.x = width >= 200 ? uniform(random, 100, width - 100) : width / 2;
        particle.y = screen.height() + 50;
        particle.size = uniform(random, 20, 40);
        // The first particle starts at once and the last, i = 29, after 1450 ms.
        particle.delay = std::chrono::milliseconds(i * 50);
        particle.duration = std::chrono::milliseconds(qRound64(uniform(random, 2000, 3000)));
        particle.targetY = uniform(random, -100, 100);
        // The drift is relative to the particle's own start, so x must be set before this.
        particle.targetX = particle.x + uniform(random, -50, 50);
        particles.append(particle);
    }
    return particles;
}

QVariantMap CelebrationParticle::toVariantMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("emoji"), emoji},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("size"), size},
        {QStringLiteral("opacity"), opacity},
        {QStringLiteral("delayMs"), qint64(delay.count())},
        {QStringLiteral("durationMs"), qint64(duration.count())},
        {QStringLiteral("targetX"), targetX},
        {QStringLiteral("targetY"), targetY},
    };
}
