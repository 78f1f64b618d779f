// Our listeners on the accessibility bus against a separate Qt program whose focused controls,
// typed into, come and go: libatspi keeps none of them for the program's life.
#include "platform/accessibility/AccessibilityElement.h"
#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "platform/accessibility/AccessibilityTextWatch.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

namespace {

// libatspi's cache of that process's objects: what it keeps for each object it was told of.
guint cachedObjects(qint64 pid)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    guint cached = 0;
    for (guint i = 0; desktop && desktop->children && i < desktop->children->len; ++i) {
        auto* child = static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, i));
        if (child && atspi_accessible_get_process_id(child, nullptr) == guint(pid) && ATSPI_OBJECT(child)->app)
            cached = g_hash_table_size(ATSPI_OBJECT(child)->app->hash);
    }
    if (desktop)
        g_object_unref(desktop);
    return cached;
}

} // namespace

// The insertions that reached this process, counted by a listener of the test's own.
class InsertionCount {
public:
    InsertionCount() : m_listener(atspi_event_listener_new(&InsertionCount::note, this, nullptr))
    {
        atspi_event_listener_register(m_listener, "object:text-changed:insert", nullptr);
    }
    ~InsertionCount()
    {
        atspi_event_listener_deregister(m_listener, "object:text-changed:insert", nullptr);
        g_object_unref(m_listener);
    }
    int value() const { return m_count; }

private:
    static void note(AtspiEvent* event, void* self)
    {
        ++static_cast<InsertionCount*>(self)->m_count;
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }
    AtspiEventListener* m_listener;
    int m_count = 0;
};

// Which of our listeners listens, alone.
enum class Listener { FocusTracker, TextWatch };
void PrintTo(Listener listener, std::ostream* out)
{
    *out << (listener == Listener::FocusTracker ? "the focus tracker" : "the text watch");
}

class ListenerCacheTest : public ::testing::TestWithParam<Listener> {};

INSTANTIATE_TEST_SUITE_P(Listeners, ListenerCacheTest, ::testing::Values(Listener::FocusTracker, Listener::TextWatch),
                         [](const auto& info) { return info.param == Listener::FocusTracker ? "FocusTracker" : "TextWatch"; });

TEST_P(ListenerCacheTest, ControlsThatGainedTheFocusWereTypedIntoAndWentAreNotKept)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11,atspi";
    AccessibilityFocusTracker tracker;
    AccessibilityTextWatch watch;
    ASSERT_TRUE(GetParam() == Listener::FocusTracker ? tracker.start() : watch.start());
    InsertionCount insertions;
    QProcess form;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    form.setProcessEnvironment(environment);
    form.start(QStringLiteral(ACCESSIBLE_FORM), {});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return form.canReadLine(); }));
    ASSERT_TRUE(form.readLine().startsWith("ready"));
    std::optional<AccessibilityElement> application;
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return (application = AccessibilityElement::application(form.processId())).has_value(); }));

    // Each round gives the focus to eight new fields, types into each and deletes them.
    QList<guint> cached;
    for (int round = 0; round < 4; ++round) {
        const int before = insertions.value();
        form.write("churn\n");
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return form.canReadLine(); }));
        ASSERT_EQ(form.readLine(), "churned\n");
        // The focus events come before each field's insertion, on the same connection.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return insertions.value() >= before + 8; }))
            << insertions.value() - before << " of the round's insertions came";
        cached.append(cachedObjects(form.processId()));
    }
    // The form's own field takes the focus back last, after the round's insertions.
    if (GetParam() == Listener::FocusTracker) {
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return tracker.lastFocusedElement(*application).has_value(); }))
            << "the events came";
    }
    EXPECT_LE(cached.last(), cached.first() + 2) << "cached after each round: " << ::testing::PrintToString(cached);
    form.kill();
    form.waitForFinished(5000);
}
