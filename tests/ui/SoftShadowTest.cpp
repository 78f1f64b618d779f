// The soft shadows of the tutorial's card and the onboarding under the software renderer, which
// runs no shader effects: none is made, since making one sets up an OpenGL context whose driver
// (tens of megabytes) would stay loaded for the program's life.
#include "support/QtPrinters.h"
#include "support/pages/PageHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

struct Host {
    const char* name;
    QByteArray qml;
};

QStringList shaderEffectsBelow(const QQuickItem* root)
{
    QStringList effects;
    for (const QObject* object : root->findChildren<QObject*>()) {
        if (object->inherits("QQuickShaderEffect"))
            effects.append(QString::fromLatin1(object->metaObject()->className()));
    }
    return effects;
}

TEST(SoftShadow, UnderTheSoftwareRendererNoShaderEffectIsMade)
{
    const Host hosts[] = {
        {"a shadow of its own", R"(
import QtQuick
import Vorlin.Ui
Item {
    width: 200
    height: 100
    SoftShadow { anchors.fill: face; source: face; radius: 20; verticalOffset: 10 }
    Rectangle { id: face; objectName: "face"; anchors.fill: parent; radius: 16 }
})"},
        {"the tutorial's card", R"(
import QtQuick
import Vorlin.Ui
Item {
    width: 600
    height: 400
    TutorialStepCard { objectName: "face"; title: "标题"; cardOpacity: 1; cardScale: 1 }
})"},
        {"the onboarding's button", R"(
import QtQuick
import Vorlin.Ui
Item {
    width: 300
    height: 100
    OnboardingButton { objectName: "face"; text: "继续" }
})"},
    };
    for (const Host& host : hosts) {
        SCOPED_TRACE(host.name);
        PageHarness page;
        QQuickItem* root = page.loadText(host.qml);
        ASSERT_TRUE(root);
        page.settle();
        EXPECT_TRUE(page.item(QStringLiteral("face"))->isVisible());
        EXPECT_EQ(shaderEffectsBelow(root), QStringList());
    }
}

} // namespace
