// Against a separate Qt program on the test environment's X server and AT-SPI bus (this
// process never asks itself: it could not answer while it waits).
#include "platform/accessibility/AccessibilityElement.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QRectF>

#include <gtest/gtest.h>

namespace {

// Reads the accessibility tree of a form running in another process and checks attributes, arrays,
// actions and hit testing against what that form shows. The suite starts the form once, waits for
// its ready line, then for its application element, and keeps both in static members that the
// tests share. Each test walks down from that element with find() to the control it needs and
// queries it from there. The button test also reads the form's standard output, so that pipe is
// shared state as well.
class AccessibilityElementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11,atspi";
        s_form = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt otherwise exposes its widgets on AT-SPI only when the desktop reports that assistive
        // technology is in use.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        s_form->setProcessEnvironment(environment);
        s_form->start(QStringLiteral(ACCESSIBLE_FORM), {});
        // Waiting for a full line matters: readLine() does not block and would return an empty or
        // partial line before the form has printed.
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return s_form->canReadLine(); }));
        ASSERT_TRUE(s_form->readLine().startsWith("ready"));
        // The ready line and the appearance on the bus are separate events, so the lookup by
        // process id is repeated until it gives a value.
        ASSERT_TRUE(TestEnvironment::waitUntil([] {
            s_application = AccessibilityElement::application(s_form->processId());
            return s_application.has_value();
        }));
    }
    static void TearDownTestSuite()
    {
        s_form->kill();
        // kill() only sends the signal. The process has to be gone before its QProcess is deleted.
        s_form->waitForFinished(5000);
        delete s_form;
        s_application.reset();
    }

    // The first element below `from` (depth first) with that role.
    static std::optional<AccessibilityElement> find(const AccessibilityElement& from, const QString& role, int depth = 0)
    {
        // Depth 0 looks at the children of the starting element and depth 12 is the last one
        // searched, so at most thirteen levels are visited, even if the tree is deeper.
        if (depth > 12)
            return std::nullopt;
        // A failed read of the children counts as having none, so the search goes on with the next
        // sibling instead of ending.
        for (const AccessibilityElement& child : from.elements(QStringLiteral("AXChildren")).value_or(QList<AccessibilityElement>())) {
            if (child.value(QStringLiteral("AXRole")) == QVariant(role))
                return child;
            if (auto found = find(child, role, depth + 1))
                return found;
        }
        return std::nullopt;
    }

    static inline QProcess* s_form = nullptr;
    static inline std::optional<AccessibilityElement> s_application;
};

} // namespace

TEST_F(AccessibilityElementTest, TextFieldValuesAndSettability)
{
    const auto edit = find(*s_application, QStringLiteral("text"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->value(QStringLiteral("AXValue")), QVariant(QStringLiteral("你好 world")));
    // The form selects 5 characters from index 3: the two Chinese characters and the space take
    // indexes 0 to 2, which leaves "world".
    EXPECT_EQ(edit->value(QStringLiteral("AXSelectedText")), QVariant(QStringLiteral("world")));
    // Characters are counted, not UTF-8 bytes: 2 + 1 + 5 = 8, where the bytes would be 12.
    EXPECT_EQ(edit->value(QStringLiteral("AXNumberOfCharacters")), QVariant(qint64(8)));
    EXPECT_EQ(edit->value(QStringLiteral("AXTitle")), QVariant(QStringLiteral("greeting")));
    EXPECT_EQ(edit->value(QStringLiteral("AXNoSuchAttribute")), std::nullopt);
    EXPECT_EQ(edit->value(QLatin1String(AccessibilityElement::FullScreenAttribute)), std::nullopt);
    EXPECT_TRUE(edit->isAttributeSettable(QStringLiteral("AXValue")));
    EXPECT_FALSE(edit->isAttributeSettable(QStringLiteral("AXRole")));
    const auto names = edit->attributeNames();
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains(QStringLiteral("AXSelectedText")));
    EXPECT_TRUE(names->contains(QLatin1String(AccessibilityElement::FrameAttribute)));

    // The focused element of the application is this field (its state may reach the bus late).
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return s_application->element(QStringLiteral("AXFocusedUIElement")) == edit; }));
}

TEST_F(AccessibilityElementTest, ArraysElementsAndTheirTypeChecks)
{
    const auto edit = find(*s_application, QStringLiteral("text"));
    ASSERT_TRUE(edit);
    const auto parent = edit->element(QStringLiteral("AXParent"));
    ASSERT_TRUE(parent);
    const int count = parent->valueCount(QStringLiteral("AXChildren"));
    // The field and the button sit in the same layout, so their parent has at least these two
    // children.
    EXPECT_GE(count, 2);
    // The arguments are a start index and a maximum count. A count past the end, as in the next
    // check, gives what is there and is no error.
    EXPECT_EQ(parent->values(QStringLiteral("AXChildren"), 1, 1)->size(), 1);
    EXPECT_EQ(parent->values(QStringLiteral("AXChildren"), 0, 100)->size(), count);
    EXPECT_TRUE(parent->elements(QStringLiteral("AXChildren"))->contains(*edit));

    EXPECT_EQ(edit->values(QStringLiteral("AXRole"), 0, 1), std::nullopt); // not an array
    // For an attribute that is no array the count is plain 0, while values() tells the mismatch
    // apart by returning no value.
    EXPECT_EQ(edit->valueCount(QStringLiteral("AXRole")), 0);
    EXPECT_EQ(edit->element(QStringLiteral("AXRole")), std::nullopt);      // not an element
    EXPECT_EQ(edit->elements(QStringLiteral("AXValue")), std::nullopt);

    const auto applications = AccessibilityElement::systemWide().elements(QStringLiteral("AXChildren"));
    ASSERT_TRUE(applications);
    EXPECT_TRUE(applications->contains(*s_application));
}

TEST_F(AccessibilityElementTest, ActionsArePerformedByName)
{
    const auto button = find(*s_application, QStringLiteral("push button"));
    ASSERT_TRUE(button);
    const auto actions = button->actionNames();
    ASSERT_TRUE(actions);
    ASSERT_FALSE(actions->isEmpty());
    const QString press = actions->contains(QStringLiteral("Press")) ? QStringLiteral("Press") : actions->first();
    EXPECT_TRUE(button->actionDescription(press).has_value());
    EXPECT_EQ(button->actionDescription(QStringLiteral("NoSuchAction")), std::nullopt);
    EXPECT_FALSE(button->performAction(QStringLiteral("NoSuchAction")));
    // Drops earlier output, so that a "clicked" found below can only come from this press.
    s_form->readAll();
    EXPECT_TRUE(button->performAction(press)) << press.toStdString();
    // A true result from performAction() is not enough: the form's own click handler has to have
    // run.
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return s_form->readAll().contains("clicked"); }));
}

TEST_F(AccessibilityElementTest, TheElementAtAPositionIsTheDeepestThere)
{
    const auto edit = find(*s_application, QStringLiteral("text"));
    ASSERT_TRUE(edit);
    const auto frame = edit->value(QLatin1String(AccessibilityElement::FrameAttribute));
    ASSERT_TRUE(frame);
    const QPointF centre = frame->toRectF().center();
    EXPECT_EQ(s_application->elementAtPosition(float(centre.x()), float(centre.y())), edit);
    EXPECT_EQ(AccessibilityElement::systemWide().elementAtPosition(float(centre.x()), float(centre.y())), edit);
    // The form asks for a 300 by 120 window within the first few hundred pixels, so this point
    // misses it. A miss gives no value, not the application itself.
    EXPECT_EQ(s_application->elementAtPosition(5000.0f, 5000.0f), std::nullopt);
}
