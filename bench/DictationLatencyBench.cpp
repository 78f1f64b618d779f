// The client's own latency at the end of a dictation: from the stream's final text (what the
// recogniser's onFinalText hands over) to the text handed to the insertion layer, with correction
// and translation off, the desktop's frontmost-application lookup included. Reports the median
// and the 99th percentile. Goal: p99 at most 30 ms.
#include "PrivateHomeMain.h"

#include "app/AppSetupHelper.h"
#include "app/TextInsertion.h"
#include "base/Dispatch.h"
#include "util/AppConfig.h"
#include "util/SettingsManager.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

// Notes how long after the start of the timer each text arrived.
class TimedInsertion : public TextInsertion {
public:
    void inputTextToFocusedField(const QString&, Typed done) override
    {
        arrivedMs = double(timer.nsecsElapsed()) / 1e6;
        Dispatch::mainAsync([done] { done({.appInfo = {}, .method = QStringLiteral("accessibility")}); });
    }
    void getSelectedTextWithoutKeys(Selection done) override { Dispatch::mainAsync([done] { done(std::nullopt); }); }
    void getSelectedTextBySimulatingCopy(Selection done) override { Dispatch::mainAsync([done] { done(std::nullopt); }); }
    std::optional<RunningApplication> getFrontmostApp() override { return std::nullopt; }
    void withTypingKeys(std::function<void(const EnterKeyPress::Keys&)>) override {} // no automatic Enter here

    QElapsedTimer timer;
    double arrivedMs = -1;
};

void BM_FinalTextToInsertion(benchmark::State& state)
{
    SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
        SettingsStore::Options{.filePath = qEnvironmentVariable("HOME") + QStringLiteral("/settings.json")}));
    SettingsManager::defaults().setBool(QStringLiteral("/vorlin/text_correction/enabled"), false);
    SettingsManager::defaults().setString(QStringLiteral("/vorlin/output/language"), QStringLiteral("default"));
    AppConfig config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/")); // the reports fail at once, locally
    AppConfig::setCurrentForTesting(config);

    TimedInsertion insertion;
    AppSetupHelper coordinator({
        .clock = [] { return std::chrono::system_clock::now(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .credentials = [] { return TencentRealtimeV2Credentials(QString(), QString(), QString()); },
        .environment = [] { return TencentRealtimeV2Environment{}; },
        .overlay = [] { return nullptr; },
        .textInput = &insertion,
        .workspace = &Workspace::shared(),
        .playSound = [] {},
    });
    const RecognizeAudioFileResponse result{.text = QStringLiteral("今天下午三点开会，讨论新版本的发布计划。"), .over_over = false};
    std::vector<double> latencies;
    for (auto _ : state) {
        insertion.arrivedMs = -1;
        insertion.timer.start();
        coordinator.handleSuccessfulRecognition(result, Workspace::shared().frontmostApplication());
        state.SetIterationTime(std::max(insertion.arrivedMs, 0.0) / 1000);
        latencies.push_back(insertion.arrivedMs);
        state.PauseTiming();
        QCoreApplication::processEvents(); // the reports go out, untimed
        state.ResumeTiming();
    }
    if (std::find(latencies.begin(), latencies.end(), -1) != latencies.end()) {
        state.SkipWithError("a final text did not reach the insertion layer");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double fraction) { return latencies[size_t(fraction * double(latencies.size() - 1))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

} // namespace

BENCHMARK(BM_FinalTextToInsertion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarksInPrivateHome(argc, argv);
}
