// Items of QML-defined types get Qt Quick's own accessible interface at their generated class
// names, so that no engine's generated names reach Qt's class-name cache, which keeps them for the
// process's life. What reaches the cache is what every factory declined: a factory installed before
// the one under test is asked after it, and records those names.
#include "qml/GeneratedTypeAccessibility.h"
#include "support/pages/PageHarness.h"

#include <QAccessible>
#include <QQuickItem>

#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

namespace {

const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
Item {
    SystemSettingsValueBadge { objectName: "badge"; title: "已开启"; Accessible.name: "状态" }
    Button { objectName: "button"; text: "保存"; Accessible.name: "保存" }
    Item { objectName: "declaring"; property int count: 2; Accessible.role: Accessible.StaticText; Accessible.name: "两项" }
    Item { objectName: "plain"; property int count: 1 }
}
)";

// A page of Qt Quick Controls, which has an interface of its own.
const QByteArray kControlsPage = R"(
import QtQuick
import QtQuick.Controls
Item {
    Page {
        objectName: "page"
        property int count: 3
        Accessible.name: "页"
        header: Label { text: "页眉"; Accessible.name: text }
    }
}
)";

QStringList declinedNames;

QAccessibleInterface* recordDeclined(const QString& className, QObject* object)
{
    if (object && object->isQuickItemType())
        declinedNames.append(className);
    return nullptr;
}

// Looser than the factory's own test of a name, so that a narrower one shows.
QStringList generatedAmong(const QStringList& names)
{
    return names.filter(QStringLiteral("_QML"));
}

// The recorder asked after the factory under test, for as long as the test runs.
class DeclinedNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page harness prepares its engine after this, which installs the factory behind
        // the recorder: asked first.
        declinedNames.clear();
        QAccessible::removeFactory(&GeneratedTypeAccessibility::interfaceFor);
        QAccessible::installFactory(&recordDeclined);
    }
    void TearDown() override { QAccessible::removeFactory(&recordDeclined); }
};

} // namespace

TEST_F(DeclinedNames, ItemsOfQmlTypesGetQtQuicksInterfaceAtTheirOwnNames)
{
    PageHarness page(QSize(300, 200));
    ASSERT_TRUE(page.loadText(kPage));
    const struct {
        const char* item;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {"badge", QAccessible::NoRole, "状态"}, // a file of the module
        {"button", QAccessible::Button, "保存"}, // a file of the controls' style
        {"declaring", QAccessible::StaticText, "两项"}, // an object with a property of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QQuickItem* item = page.item(QString::fromLatin1(c.item));
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(interface);
        EXPECT_EQ(interface->object(), item);
        EXPECT_EQ(interface->text(QAccessible::Name), QString::fromUtf8(c.name));
        if (c.role != QAccessible::NoRole)
            EXPECT_EQ(interface->role(), c.role);
    }
    // Qt Quick's full interface: the button's press is an action a screen reader can take.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(page.item(QStringLiteral("button")));
    ASSERT_TRUE(button->actionInterface());
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(generatedAmong(declinedNames).isEmpty()) << declinedNames.join(QLatin1Char(' ')).toStdString();
    // An item nothing made accessible has no interface, as on Qt's own route (which keeps its
    // names: nothing else can decline them).
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page.item(QStringLiteral("plain"))), nullptr);
}

TEST_F(DeclinedNames, AControlsPageKeepsItsOwnInterface)
{
    PageHarness page(QSize(300, 200));
    ASSERT_TRUE(page.loadText(kControlsPage));
    // Qt Quick Controls' page interface (its header, content and footer in that order), which
    // Qt Quick's item interface is not.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(page.item(QStringLiteral("page")));
    ASSERT_TRUE(interface);
    EXPECT_NE(std::string(typeid(*interface).name()).find("QAccessibleQuickPage"), std::string::npos)
        << typeid(*interface).name();
}

TEST_F(DeclinedNames, WithoutTheFactoryQtKeepsTheGeneratedNames)
{
    {
        PageHarness page(QSize(300, 200)); // prepares the engine, which installs the factory
        QAccessible::removeFactory(&GeneratedTypeAccessibility::interfaceFor);
        ASSERT_TRUE(page.loadText(kPage));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(page.item(QStringLiteral("badge"))));
        // Should this fail, Qt no longer asks its cache about generated names and the factory
        // has nothing left to do.
        EXPECT_FALSE(generatedAmong(declinedNames).isEmpty()) << declinedNames.join(QLatin1Char(' ')).toStdString();
    }
}
