// The settings switch reads right: on is the accent colour, and on and off are told apart by
// their tracks' contrast (at least 3:1), in the dark scheme of the settings page and in the light
// one.
#include "support/pages/PageHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

QByteArray switches(bool dark)
{
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
Rectangle {
    color: "%1"
    palette: SystemSettingsPalette.%2
    Row {
        x: 20; y: 20; spacing: 40
        SettingsSwitch { objectName: "onSwitch"; on: true; scale: 1 }
        SettingsSwitch { objectName: "offSwitch"; on: false; scale: 1 }
    }
}
)")
        .arg(dark ? QStringLiteral("#1c1c1e") : QStringLiteral("#ffffff"),
             dark ? QStringLiteral("darkControls") : QStringLiteral("systemControls"))
        .toUtf8();
}

// The track's colour where the knob is not: a quarter of the way in from the side away from it.
QColor track(PageHarness& page, const QImage& image, const QString& objectName, bool on)
{
    const QRectF box = page.geometry(QStringLiteral("switchTrack"), page.item(objectName));
    const double x = on ? box.left() + box.width() * 0.25 : box.right() - box.width() * 0.25;
    return image.pixelColor(int(x), int(box.center().y()));
}

} // namespace

TEST(SettingsSwitch, OnIsTheAccentAndTheTwoStatesAreAtLeastThreeToOneApart)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PageHarness page(QSize(200, 70));
        ASSERT_TRUE(page.loadText(switches(dark)));
        const QImage image = page.screenshot(dark ? "settings-switch-dark" : "settings-switch-light");
        const QColor on = track(page, image, QStringLiteral("onSwitch"), true);
        const QColor off = track(page, image, QStringLiteral("offSwitch"), false);
        EXPECT_EQ(on, dark ? QColor("#0a84ff") : QColor("#007aff")) << on.name().toStdString();
        EXPECT_GE(contrast(on, off), 3.0) << on.name().toStdString() << " against " << off.name().toStdString();
        EXPECT_GT(luminance(on), dark ? luminance(off) : 0) << "on reads brighter than off on the dark page";
    }
}
