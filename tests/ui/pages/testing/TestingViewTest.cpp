/*
 * Loads the realtime test page with a view model on the fake engine and compares what the page
 * shows with what the model holds. One test covers the fixed texts, the initial values, the row
 * layout and the engine picker. The other clicks through a session, a configuration error and a
 * reset. The path runs from a click to the model, on to the engine and back through bindings, so a
 * model state is awaited first and the page is settled before it is read.
 */
#include "ui/pages/testing/TencentRealtimeTestViewModel.h"

#include "RealtimeTestSetup.h"
#include "support/TestEnvironment.h"
#include "support/pages/PageHarness.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using TestEnvironment::waitUntil;

namespace {

// Waits on the model, then lets bindings and layout catch up; reading the page right after
// waitUntil() could still show the previous state. It settles after a timeout too and passes the
// result on, so the caller has to assert it.
bool settledUntil(PageHarness& page, const std::function<bool()>& condition)
{
    const bool reached = waitUntil(condition);
    page.settle();
    return reached;
}

// Every fixed text of the page, section by section (the row dividers too).
void expectEveryFixedText(PageHarness& page)
{
    // One page section as it should look. The lists hold texts in page order, and an empty list
    // means that the section must show none of that kind.
    struct Section {
        const char* objectName;
        QString title;
        QString subtitle;
        QStringList rowTitles;
        // For the results section this stays empty, which also means that its value rows must not
        // carry the name "rowSubtitle".
        QStringList rowSubtitles; // the fixed ones (the results' rows show values)
        QStringList captions;
        QStringList notes;
        // One entry per row line, from top to bottom. In the notes the first line has no divider
        // and the other four have one; the rows of the other two sections all have one.
        QList<bool> dividers;
    };
    const Section sections[] = {
        {"engineSection",
         "腾讯实时识别 V2",
         "凭证默认读取 config；点击开始后会实时打开麦克风并持续上传音频分片。",
         {"凭证来源", "引擎类型", "录音模式", "执行测试"},
         {"当前读取项目内 Config 配置", "先测试标准版，再按需测试说话人分离版", "实时录制麦克风音频，并按 40ms 分片发送",
          "开始后会先连接 WebSocket，再启动实时录制；停止后发送结束消息并等待最终结果"},
         {},
         {},
         {true, true, true, true}},
        {"resultSection",
         "测试结果",
         "这里展示本次实时识别的状态、耗时和最终文本。",
         {"当前状态", "会话信息", "稳定句子数"},
         {},
         {"实时文本", "最终文本", "错误信息"},
         {},
         {true, true, true}},
        {"notesSection",
         "使用说明",
         "首版先让链路跑通，别把测试入口做复杂。",
         {},
         {},
         {},
         {"1. 点击开始后会先校验凭证和麦克风权限，再开始实时录制。", "2. 当前页面不会改动主录音流程，也不会向输入框注入文本。",
          "3. 如果要测说话人分离，把引擎切到 16k_zh_en_speaker_2.0。", "4. 如果停止后长时间没出结果，优先看错误信息和 voiceId。",
          "5. 这是测试页，先追求链路稳定，不追求和正式 UI 完全一致。"},
         {false, true, true, true, true}},
    };
    EXPECT_EQ(page.text("pageSubtitle"), "直接走麦克风实时录制，把音频分片持续发到腾讯实时语音识别 V2，不经过热键和悬浮窗主流程。");
    // Collects the texts of all items with a name inside one section. Comparing whole lists checks
    // the count and the order too, so a surplus or a swapped row fails.
    const auto texts = [&](const char* name, QQuickItem* within) {
        QStringList found;
        for (QQuickItem* item : page.items(name, within))
            found.append(item->property("text").toString());
        return found;
    };
    for (const Section& section : sections) {
        // The sections share item names such as "rowTitle", so the trace is what tells which
        // section a failure belongs to.
        SCOPED_TRACE(section.objectName);
        QQuickItem* within = page.item(section.objectName);
        // Leaves this helper only, not the calling test, which goes on with its own checks.
        ASSERT_NE(within, nullptr);
        EXPECT_EQ(page.item("sectionTitle", within)->property("text").toString(), section.title);
        EXPECT_EQ(page.item("sectionSubtitle", within)->property("text").toString(), section.subtitle);
        EXPECT_EQ(texts("rowTitle", within), section.rowTitles);
        EXPECT_EQ(texts("rowSubtitle", within), section.rowSubtitles);
        EXPECT_EQ(texts("blockCaption", within), section.captions);
        EXPECT_EQ(texts("note", within), section.notes);
        QList<bool> dividers;
        // The flag sits on the row around the line, not on the line itself, hence the step to the
        // parent.
        for (QQuickItem* line : page.items("rowLine", within))
            dividers.append(line->parentItem()->property("showDivider").toBool());
        EXPECT_EQ(dividers, section.dividers);
    }
    EXPECT_EQ(page.text("startButton"), "开始识别");
    EXPECT_EQ(page.text("stopButton"), "停止识别");
    EXPECT_EQ(page.item("resetButton")->property("systemName").toString(), "arrow.clockwise");
}

} // namespace

TEST(TestingView, FreshPageShowsTheInitialValues)
{
    RealtimeTestSetup setup;
    TencentRealtimeTestViewModel model(setup.dependencies());
    PageHarness page(QSize(1000, 1400));
    ASSERT_TRUE(page.load("TestingView.qml", {{"viewModel", QVariant::fromValue<QObject*>(&model)}}));
    page.settle();
    EXPECT_EQ(page.text("pageTitle"), "实时识别测试");
    expectEveryFixedText(page);
    EXPECT_EQ(page.text("statusText"), "未开始");
    EXPECT_EQ(page.text("badgeTitle"), "麦克风实时输入");
    EXPECT_EQ(page.item("runningBadge")->property("title").toString(), "空闲");
    EXPECT_EQ(page.text("voiceIdText"), "voiceId: --");
    EXPECT_EQ(page.text("elapsedText"), "耗时 --");
    EXPECT_EQ(page.text("stableSentenceCountText"), "0");
    EXPECT_EQ(page.text("partialTextBox"), "实时文本会显示在这里");
    EXPECT_EQ(page.text("finalTextBox"), "识别结果会显示在这里");
    EXPECT_EQ(page.text("credentialSummary"), "appId=1250000001, secretId=AKID****6789");
    // Guards the secret on its own, so a changed summary format cannot let it through unnoticed.
    EXPECT_FALSE(page.text("credentialSummary").contains("fakeSecretKey42"));
    EXPECT_EQ(page.item("enginePicker")->property("currentText").toString(), "16k_zh_en_2.0");
    EXPECT_FALSE(page.isVisible("errorBlock"));
    EXPECT_TRUE(page.isVisible("resetButton"));
    EXPECT_FALSE(page.isVisible("runningIndicator"));
    EXPECT_TRUE(page.isEnabled("startButton"));
    EXPECT_FALSE(page.isEnabled("stopButton"));
    EXPECT_FALSE(page.isEnabled("partialTextBox"));
    // Every row keeps its insets after the first layout pass (the wrapped labels settle late).
    for (QQuickItem* line : page.items("rowLine")) {
        QQuickItem* row = line->parentItem();
        const bool divided = row->property("showDivider").toBool();
        // The inset above the line; the same 14 below it makes the 28 in the row height.
        EXPECT_DOUBLE_EQ(line->y(), 14);
        EXPECT_DOUBLE_EQ(line->height(), line->implicitHeight());
        EXPECT_DOUBLE_EQ(row->height(), line->height() + 28 + (divided ? 1 : 0));
    }
    const QImage fresh = page.screenshot("realtime-test-page");
    // "开始识别" is the prominent button: drawn in the accent colour, not the style's dark grey.
    const QRectF start = page.geometry("startButton");
    // The sample lies 4 pixels inside the left edge at half height. It has to hit the button's
    // background: a point on the label would give the text colour.
    EXPECT_EQ(fresh.pixelColor(QPoint(int(start.left()) + 4, int(start.center().y()))), QColor(0x00, 0x7a, 0xff));

    // Choosing the second engine writes it into the view model.
    QQuickItem* picker = page.item("enginePicker");
    // Emits the picker's signal for index 1, the second of the available engines, without opening
    // its list. Checking the model and the picker afterwards covers both directions, the choice
    // going in and the shown text coming back.
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1)));
    page.settle();
    EXPECT_EQ(model.engineModelType(), "16k_zh_en_speaker_2.0");
    EXPECT_EQ(picker->property("currentText").toString(), "16k_zh_en_speaker_2.0");
}

TEST(TestingView, RunsASessionAgainstTheEngine)
{
    RealtimeTestSetup setup;
    // A single sentence that is also the final reply, so the page ends with a count of 1.
    setup.engine.repliesAfterEnd = {setup.engine.sentenceReply(0, 1, "测试通过。", true)};
    TencentRealtimeTestViewModel model(setup.dependencies());
    PageHarness page(QSize(1000, 1400));
    ASSERT_TRUE(page.load("TestingView.qml", {{"viewModel", QVariant::fromValue<QObject*>(&model)}}));
    page.settle();

    page.click("startButton");
    ASSERT_TRUE(settledUntil(page, [&] { return model.statusText() == "正在实时录制..."; }));
    EXPECT_EQ(page.text("statusText"), "正在实时录制...");
    EXPECT_EQ(page.item("runningBadge")->property("title").toString(), "运行中");
    EXPECT_TRUE(page.isVisible("runningIndicator"));
    EXPECT_FALSE(page.isVisible("resetButton"));
    EXPECT_FALSE(page.isEnabled("startButton"));
    EXPECT_TRUE(page.isEnabled("stopButton"));
    // The fresh page reads "voiceId: --", so the prefix alone would also match a page without an
    // id.
    EXPECT_TRUE(page.text("voiceIdText").startsWith("voiceId: ") && !page.text("voiceIdText").endsWith("--"));
    // These bytes have to turn up unchanged in the engine's session after the stop.
    setup.audio->feed(QByteArray(1280, 'p'));
    page.screenshot("realtime-test-page-running");

    // The click only asks for the stop; the result arrives after the engine has sent its final
    // reply, so the model is awaited again.
    page.click("stopButton");
    ASSERT_TRUE(settledUntil(page, [&] { return !model.isRunning(); }));
    EXPECT_EQ(page.text("statusText"), "识别成功");
    EXPECT_EQ(page.text("finalTextBox"), "测试通过。");
    EXPECT_EQ(page.text("partialTextBox"), "测试通过。");
    EXPECT_EQ(page.text("stableSentenceCountText"), "1");
    EXPECT_NE(page.text("elapsedText"), "耗时 --");
    EXPECT_EQ(setup.engine.sessions().value(0).pcm(), QByteArray(1280, 'p'));
    page.screenshot("realtime-test-page-result");

    // An error shows its block; the refresh button clears it.
    setup.credentials = TencentRealtimeV2Credentials("125", "", "k");
    // The same model starts a second time, now with an empty secret id, which it reads through the
    // credentials callback.
    page.click("startButton");
    // Waits for the error text and not for the end of the run: the model was idle before the
    // click, so isRunning() could not show that the attempt is over.
    ASSERT_TRUE(settledUntil(page, [&] { return !model.errorText().isEmpty(); }));
    EXPECT_TRUE(page.isVisible("errorBlock"));
    EXPECT_EQ(page.text("errorText"), "配置错误: QCloudSecretID 为空");
    EXPECT_EQ(page.text("statusText"), "识别失败");
    page.screenshot("realtime-test-page-error");
    // Clears the result of the earlier session along with the error, so the final text box returns
    // to its placeholder.
    page.click("resetButton");
    page.settle();
    EXPECT_FALSE(page.isVisible("errorBlock"));
    EXPECT_EQ(page.text("statusText"), "未开始");
    EXPECT_EQ(page.text("finalTextBox"), "识别结果会显示在这里");
}
