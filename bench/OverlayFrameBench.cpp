// The overlay's cost per frame with the software renderer (offscreen): a partial text arriving in
// the live strip, and each frame of a resize between the idle pill and the live strip. Reports the
// median and the 99th percentile per frame, from the change to the frame on screen.
// Goal: p99 well inside a 60 Hz frame (16.7 ms) on the CI machine.
#include "PrivateHomeMain.h"

#include "qml/overlay/QuickOverlayPanel.h"
#include "qml/overlay/QuickOverlayWindows.h"
#include "qml/overlay/OverlayQuickWindow.h"
#include "support/SteppedAnimationDriver.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/QtOverlayScreens.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

class BenchWindows : public QuickOverlayWindows {
public:
    BenchWindows()
        : QuickOverlayWindows([] { return false; }) // the opaque look: the window is shaped every frame
    {
    }
    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override
    {
        std::unique_ptr<OverlayPanel> made = QuickOverlayWindows::makePanel(frame, view);
        panel = static_cast<QuickOverlayPanel*>(made.get());
        return made;
    }
    QuickOverlayPanel* panel = nullptr;
};

struct Overlay {
    BenchWindows windows;
    QtOverlayScreens screens;
    FloatingWindowController controller{FloatingWindowController::Dependencies{
        .windows = &windows,
        .screens = &screens,
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .frontmostAppIcon = [] { return QPixmap(18, 18); },
        .isScreenLocked = [] { return false; },
        .view = FloatingWindowView::Dependencies::standard(),
    }};

    QQuickWindow& window() { return windows.panel->window(); }

    // Renders the next frame and waits until it is on screen.
    void renderFrame()
    {
        bool swapped = false;
        const auto connection = QObject::connect(&window(), &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        window().update();
        QElapsedTimer limit;
        limit.start();
        while (!swapped && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
    }
};

void reportPercentiles(benchmark::State& state, std::vector<double> frameMs)
{
    if (frameMs.empty())
        return;
    std::sort(frameMs.begin(), frameMs.end());
    const auto at = [&](double fraction) { return frameMs[size_t(fraction * double(frameMs.size() - 1))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["frames"] = double(frameMs.size());
}

void BM_PartialTextFrame(benchmark::State& state)
{
    Overlay overlay;
    overlay.controller.showWindow();
    overlay.controller.startLiveRecording();
    QCoreApplication::processEvents();
    overlay.renderFrame();
    const QString sentence = QStringLiteral("今天下午三点我们在会议室讨论一下新版本的发布计划and the rollout checklist");
    std::vector<double> frames;
    int length = 0;
    for (auto _ : state) {
        length = length % int(sentence.size()) + 1; // a partial result grows by a character at a time
        QElapsedTimer timer;
        timer.start();
        overlay.controller.updateLiveText(sentence.left(length));
        overlay.renderFrame();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    reportPercentiles(state, std::move(frames));
}

void BM_ResizeTransitionFrame(benchmark::State& state)
{
    SteppedAnimationDriver animations;
    Overlay overlay;
    overlay.controller.showWindow();
    QCoreApplication::processEvents();
    overlay.renderFrame();
    std::vector<double> frames;
    int frameOfTransition = 0;
    bool toStrip = true;
    for (auto _ : state) {
        // The strip's 0.1 s and the pill's 0.3 s transitions, a 16 ms frame at a time.
        const int framesInTransition = toStrip ? 7 : 19;
        QElapsedTimer timer;
        timer.start();
        if (frameOfTransition == 0) {
            if (toStrip)
                overlay.controller.transition(FloatingWindowController::OverlayState::liveRecording(180), true);
            else
                overlay.controller.transition(FloatingWindowController::OverlayState::smallIdle(), true);
        }
        animations.advance(16ms);
        overlay.renderFrame();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        frames.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        if (++frameOfTransition == framesInTransition) {
            frameOfTransition = 0;
            toStrip = !toStrip;
        }
    }
    reportPercentiles(state, std::move(frames));
}

} // namespace

BENCHMARK(BM_PartialTextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ResizeTransitionFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0"); // a requested frame renders at once, not after Qt's 5 ms pause
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return runBenchmarksInPrivateHome(argc, argv);
}
