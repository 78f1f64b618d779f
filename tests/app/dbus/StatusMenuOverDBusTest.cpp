// The status menu as a desktop host reads it over D-Bus: the item registers with a watcher of
// the test's own on the private bus, and its menu is read back through dbusmenu.
#include "app/ShellFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// One dbusmenu node: its label (or "—" for a separator), a "✓" before it when checked, and its
// children.
struct MenuNode {
    QString title;
    QList<MenuNode> children;

    QStringList titles() const
    {
        QStringList list;
        for (const MenuNode& child : children)
            list.append(child.title);
        return list;
    }
    // Titles include their marks, so a checked or disabled row is found only under its marked
    // title. The pointer leads into this node's children and ends with them, for instance when a
    // new layout is assigned.
    const MenuNode* child(const QString& title) const
    {
        for (const MenuNode& node : children) {
            if (node.title == title)
                return &node;
        }
        return nullptr;
    }
};

// A node is a structure of id, properties and an array of children, each child wrapped in a
// variant that holds another such structure; hence the recursion. The argument is read as a
// stream, so the parts must be taken in exactly this order.
MenuNode readNode(const QDBusArgument& argument)
{
    MenuNode node;
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    if (properties.value("type").toString() == "separator") {
        node.title = "—";
        return node;
    }
    node.title = properties.value("label").toString();
    if (properties.value("toggle-state").toInt() == 1)
        node.title.prepend("✓");
    // A property left out has its default value. A missing "enabled" therefore means enabled and
    // must not be read as false, whereas a missing "toggle-state" reads as 0, which is unchecked
    // anyway.
    if (properties.contains("enabled") && !properties.value("enabled").toBool())
        node.title = "(" + node.title + ")";
    return node;
}

class StatusMenuOverDBusTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run inside scripts/test-env";
        // The watcher has to own its name on the bus before a test creates the item, so the
        // fixture's set-up waits for "ready".
        m_watcher.start(QStringLiteral(FAKE_STATUS_NOTIFIER_WATCHER), {});
        ASSERT_TRUE(waitUntil([&] { return output().contains("ready"); })) << output().toStdString();
        ShellFixture::SetUp();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        m_watcher.terminate();
        // Waits for the process to end, which frees the watcher's bus name for the next test's
        // own.
        m_watcher.waitForFinished();
    }

    QString output()
    {
        // Reading drains the pipe, so the text is gathered in a member; otherwise a line seen by
        // one call would be lost to the next.
        m_output += QString::fromUtf8(m_watcher.readAllStandardOutput());
        return m_output;
    }
    // The service of the item that registered.
    QString itemService()
    {
        // The prefix is 11 characters long, and the rest of that line is the service. Only the
        // first registration counts; the result is empty until there is one.
        const qsizetype at = output().indexOf("registered ");
        return at < 0 ? QString() : output().mid(at + 11).section('\n', 0, 0).trimmed();
    }
    // The item lives in this process: the answer needs the event loop, so the call waits in it.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(itemService(), path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
        // A non-fatal check, because a fatal one returns without a value and this function has to
        // return the reply.
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); })) << method.toStdString();
        return pending.reply();
    }
    QString menuPath()
    {
        const QDBusMessage reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                        {QString("org.kde.StatusNotifierItem"), QString("Menu")});
        // The reply wraps the path in a variant. An error reply yields an empty path here, which
        // the test checks for.
        return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }
    MenuNode layout()
    {
        // Asks for the root (0), all levels below it (-1) and, with the empty list, every
        // property. The reply's first value is the layout's revision; the tree is the second.
        const QDBusMessage reply = call(menuPath(), "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return readNode(reply.arguments().value(1).value<QDBusArgument>());
    }

private:
    QProcess m_watcher;
    QString m_output;
};

} // namespace

TEST_F(StatusMenuOverDBusTest, AHostReadsTheMenuAndItsRowsAfresh)
{
    settings().setString("/vorlin/floating_window/position", "top_center");
    coordinator().setupMenuBar(&delegate());
    // Registration goes through the watcher's process, so it is not done when setupMenuBar()
    // returns. The calls below need the service name it prints.
    ASSERT_TRUE(waitUntil([&] { return !itemService().isEmpty(); })) << "the item registers with the watcher";
    ASSERT_EQ(menuPath().isEmpty(), false);

    MenuNode menu = layout();
    EXPECT_EQ(menu.titles(), (QStringList{"打开主界面", "语音输入源", "—", "输出语言", "快捷键设置", "悬浮窗位置", "—", "退出"}));
    ASSERT_NE(menu.child("悬浮窗位置"), nullptr);
    EXPECT_EQ(menu.child("悬浮窗位置")->titles(), (QStringList{"左上角", "✓上中", "右上角", "左下角", "下中", "右下角"}));
    EXPECT_EQ(menu.child("语音输入源")->titles(), (QStringList{"✓内置麦克风 (内置) (默认)", "耳机"}));

    // The host opens the menu: its rows are built again from the settings of that moment.
    settings().setString("/vorlin/floating_window/position", "bottom_right");
    const QDBusMessage opened = call(menuPath(), "com.canonical.dbusmenu", "AboutToShow", {0});
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    // The earlier tree is a copy and does not follow the menu, so it is fetched again after the
    // opening was announced.
    menu = layout();
    EXPECT_EQ(menu.child("悬浮窗位置")->titles(), (QStringList{"左上角", "上中", "右上角", "左下角", "下中", "✓右下角"}));
}
