// The delegate's main window, its engine switch and its guard on the rows' values.
#include "app/ShellFixture.h"

#include "app/MainWindowHost.h"
#include "services/FailedUploadRetrying.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {

class AppDelegateTest : public ShellFixture {
protected:
    // A row as the menu builds it, with that value.
    QAction* rowWith(const QVariant& value)
    {
        // Owned by m_rows, so the rows go with the fixture and the tests need not delete them.
        auto* action = new QAction(&m_rows);
        action->setData(value);
        return action;
    }
    // Goes by the object name across the application's top-level windows and not by a delegate's
    // pointer, so it also finds a window that a delegate has lost or made twice.
    QStringList mainWindows() const
    {
        QStringList names;
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == MainWindowHost::Identity)
                names.append(window->title());
        }
        return names;
    }

private:
    QObject m_rows;
};

} // namespace

// The window is made on demand, destroyed on close and made anew on the next request, and never
// exists twice, not even with a second delegate.
TEST_F(AppDelegateTest, OneMainWindowReleasedOnCloseAndMadeAgain)
{
    EXPECT_EQ(delegate().mainWindow(), nullptr);
    delegate().openMainWindow();
    QWindow* window = delegate().mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Vorlin");
    const QSize available = window->screen()->availableGeometry().size();
    // The smaller value counts for width and height separately. With a share of 0.9 and a free
    // area of 1000 by 700, the window is at most 900 by 630.
    EXPECT_EQ(window->size(), MainWindowHost::ContentSize.boundedTo(available * MainWindowHost::ScreenShare))
        << "at most nine tenths of the screen";

    // Turns null when the window is destroyed, which a plain pointer could not tell.
    const QPointer<QWindow> closed(window);
    QCloseEvent close;
    // Delivered directly and not queued, so the event's verdict can be read on the next line.
    QCoreApplication::sendEvent(window, &close);
    // The event is refused although the window hides: the window goes later, which is why the test
    // waits for it below.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(window->isVisible());
    // A closed window gives its pages back.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return closed.isNull(); }));
    EXPECT_EQ(delegate().mainWindow(), nullptr);
    EXPECT_TRUE(mainWindows().isEmpty());

    delegate().openMainWindow();
    // Fetched again, because the old pointer leads to a destroyed window.
    window = delegate().mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(mainWindows().size(), 1);

    // Another delegate finds that window instead of making a second one.
    AppDelegate other(delegateDependencies());
    other.openMainWindow();
    EXPECT_EQ(other.mainWindow(), window);
    EXPECT_EQ(mainWindows().size(), 1);
}

// Switching to the device is refused without a model and leaves the setting and the menu alone;
// switching to the cloud stores the choice and rebuilds the menu.
TEST_F(AppDelegateTest, TheEngineSwitchNeedsAModelForTheDevice)
{
    settings().setString("/vorlin/local_asr/enabled", "false");
    delegate().selectRecognitionEngine(rowWith("local"));
    EXPECT_EQ(alerts, QStringList{"本地模型未就绪 / 请先在设置中配置本地模型路径，并确保模型文件已下载"});
    EXPECT_EQ(settings().string("/vorlin/local_asr/enabled"), "false");
    EXPECT_EQ(coordinator().currentStatusMenu(), nullptr) << "no rebuild";

    // Puts the device engine in place directly, past the check that has just refused it, so that
    // there is something to switch away from.
    settings().setString("/vorlin/local_asr/enabled", "true");
    delegate().selectRecognitionEngine(rowWith("cloud"));
    EXPECT_EQ(settings().string("/vorlin/local_asr/enabled"), "false");
    EXPECT_TRUE(log().contains("[AppDelegate] 切换到在线识别，卸载本地模型"));
    EXPECT_NE(coordinator().currentStatusMenu(), nullptr);

    // Already the engine, or cloud with nothing stored: nothing happens.
    const QMenu* menu = coordinator().currentStatusMenu();
    // The setting is already "false", so the menu must remain the same object; a rebuild would
    // replace it.
    delegate().selectRecognitionEngine(rowWith("cloud"));
    settings().remove("/vorlin/local_asr/enabled");
    // A text other than "local" means the cloud, which is also what a missing setting means.
    // Nothing changes, so the key must not be written either.
    delegate().selectRecognitionEngine(rowWith("anything"));
    EXPECT_EQ(coordinator().currentStatusMenu(), menu);
    EXPECT_FALSE(settings().contains("/vorlin/local_asr/enabled"));
    // Still only the alert from the refused switch to the device.
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(AppDelegateTest, ARowWithoutATextValueChangesNothing)
{
    // Pairs each slot with the error it logs for a row whose value is no text.
    const struct {
        void (AppDelegate::*action)(QAction*);
        const char* error;
    } cases[] = {
        {&AppDelegate::selectLanguage, "无法获取语言代码"},
        {&AppDelegate::selectAudioInputDevice, "无法获取音频输入设备 ID"},
        {&AppDelegate::selectGeneralModeHotkey, "无法获取一般模式热键代码"},
        {&AppDelegate::selectHotkey, "无法获取一般模式热键代码"},
        {&AppDelegate::selectFloatingWindowPosition, "无法获取悬浮窗位置代码"},
        {&AppDelegate::selectRecognitionEngine, "无法获取识别引擎类型"},
    };
    // The 42 is a number on purpose. QVariant::toString() would turn it into "42", so a slot has
    // to look at the stored type to refuse it.
    for (const auto& c : cases) {
        (delegate().*c.action)(rowWith(42));
        EXPECT_TRUE(log().contains(c.error)) << c.error;
    }
    // No slot got as far as rebuilding the menu, registering a shortcut or storing a language.
    EXPECT_EQ(coordinator().currentStatusMenu(), nullptr);
    EXPECT_TRUE(stack().registry.shortcuts().isEmpty());
    EXPECT_FALSE(settings().contains("/vorlin/output/language"));
}

TEST_F(AppDelegateTest, TheLaunchResumesUploadsAndPreloadsTheModelOnlyForTheDeviceEngine)
{
    // Counts the two calls separately, so the test can tell which of them the launch makes.
    struct Uploads : FailedUploadRetrying {
        void retryFailedUploads() override { ++retries; }
        void checkAndUploadPendingRecordings() override { ++pending; }
        int retries = 0;
        int pending = 0;
    } uploads;

    settings().setString("/vorlin/local_asr/enabled", "false");
    delegate().applicationDidFinishLaunching(); // no long-recording manager registered: nothing to resume
    // Has to come before the second launch, since the log keeps growing and will then hold this
    // line.
    EXPECT_FALSE(log().contains("[AppDelegate] 检测到使用本地识别，开始预加载模型"));

    // The provider hands out a pointer to a local object and is reset below, before that object
    // goes out of scope.
    FailedUploadRetrying::setProvider([&uploads] { return &uploads; });
    settings().setString("/vorlin/local_asr/enabled", "true");
    delegate().applicationDidFinishLaunching();
    FailedUploadRetrying::setProvider(nullptr);
    EXPECT_EQ(uploads.pending, 1);
    // The launch asks only for the pending recordings; the retry of failed uploads is not its
    // business.
    EXPECT_EQ(uploads.retries, 0);
    EXPECT_TRUE(log().contains("[AppDelegate] 检测到使用本地识别，开始预加载模型"));
}
