// The onboarding's flow over fake permission backends, a fake process and a manual clock.
#include "base/Dispatch.h"
#include "support/HeldReads.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"
#include "support/TemporarySettings.h"
#include "support/TestEnvironment.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// What the onboarding reaches outside itself, as a test sets and records it.
struct FakeSystem {
    // Answers are looked up when a read runs, not when it is queued, so a change made before
    // release() reaches a held read too.
    bool trusted = false;
    bool microphone = false;
    bool microphoneAnswer = false;
    bool startSucceeds = true;
    bool holdBackground = false; // keeps reads waiting until release()
    QString accessibilityWhy;    // what a read that finds it missing says
    QString microphoneWhy;

    // Counts rise when the fake call runs. A read still held in waiting is not counted yet, and
    // `fake = {}` or an explicit zero starts the count again.
    int accessibilityReads = 0;
    int microphoneRequests = 0;
    int settingsOpened = 0;
    QStringList events; // "start", "exit <status>", "tutorial <button>", in order
    QString startedProgram;
    QStringList startedArguments;
    // Stays empty until a process start is asked for, so comparing it with true also fails when no
    // start happened.
    std::optional<bool> restartFlagAtStart;
    std::vector<std::function<void()>> waiting;

    // Runs the work held so far, then delivers what it posted to the main thread. Work queued
    // while this runs waits for the next call, so a chain of two background steps needs two calls.
    void release()
    {
        // The list is swapped out before the loop because the work may push to waiting again;
        // iterating the member itself would break when it grows.
        for (const std::function<void()>& work : std::exchange(waiting, {}))
            work();
        QCoreApplication::processEvents();
    }
};

// Public: the step table's actions reach into it.
class OnboardingTest : public ::testing::Test {
public:
    // Builds the model's outside world from lambdas that read and write this fixture. A test can
    // take the result and replace single entries, such as a runner that uses real threads, before
    // it constructs the model itself.
    PermissionOnboardingViewModel::Dependencies dependencies()
    {
        // Runs work inline on the calling thread unless holdBackground is set. Permission reads
        // and the general background work share it, so holding one holds the other.
        const auto runner = [this](std::function<void()> work) {
            if (fake.holdBackground)
                fake.waiting.push_back(std::move(work));
            else
                work();
        };
        return {
            .permissions = {.accessibility = [this] { return ++fake.accessibilityReads, fake.trusted; },
                            .microphone = [this] { return fake.microphone; },
                            .runInBackground = runner,
                            .accessibilityProblem = [this] { return fake.accessibilityWhy; },
                            .microphoneProblem = [this] { return fake.microphoneWhy; }},
            .requestMicrophone = [this](std::function<void(bool)> answer) {
                ++fake.microphoneRequests;
                // The answer is given inside the call, so a request is over as soon as its
                // background work has run.
                answer(fake.microphoneAnswer);
            },
            .openAccessibilitySettings = [this] { ++fake.settingsOpened; },
            .startProcess = [this](const QString& program, const QStringList& arguments) {
                fake.events.append(QStringLiteral("start"));
                fake.startedProgram = program;
                fake.startedArguments = arguments;
                // Samples the store at the moment of the start, which is how a test can tell that
                // the flag was written before the process was launched and not after.
                fake.restartFlagAtStart = settings.store().boolean(PermissionOnboardingViewModel::NeedsRestartKey);
                return fake.startSucceeds;
            },
            .exitProcess = [this](int status) { fake.events.append(QStringLiteral("exit %1").arg(status)); },
            .showTutorial = [this](bool button) { fake.events.append(QStringLiteral("tutorial %1").arg(button)); },
            .scheduleOnMain = clock.scheduler(),
            .runInBackground = runner,
        };
    }

    // Shows a new sheet at the given step and delivers its first permission reads. The new model
    // is built before the assignment destroys the previous one. The fake, the clock and the
    // settings are not reset here, so callers prepare them first.
    PermissionOnboardingViewModel& open(const QString& initialStep = QStringLiteral("welcome"))
    {
        model = std::make_unique<PermissionOnboardingViewModel>(initialStep, dependencies());
        model->appear();
        settle();
        return *model;
    }

    // Lets results hop to the main thread.
    static void settle() { QCoreApplication::processEvents(); }

    // Moves the manual clock and then runs the event loop, since work that falls due may post its
    // result to the main thread. Checking right after clock.advance() alone could miss that
    // result.
    void advance(std::chrono::milliseconds time)
    {
        clock.advance(time);
        settle();
    }

    TemporarySettings settings;
    ManualScheduler clock;
    FakeSystem fake;
    // Declared last so that it is destroyed first, while the settings, clock and fake that its
    // dependencies reach through the fixture still exist.
    std::unique_ptr<PermissionOnboardingViewModel> model;
};

// Turns a step into a word so that a failed comparison is readable. The array is indexed by the
// enum's value: its order has to follow the enumerators, and a new step needs an entry or the
// lookup runs past the end.
const char* name(OnboardingStep step)
{
    static const char* const names[] = {"welcome", "accessibility", "microphone", "restart", "complete"};
    return names[int(step)];
}

} // namespace

// Walks a table of starting conditions and one action per row, then checks the step reached and
// whether the change was animated. The just-set mark decides between Restart and Complete when the
// microphone page is left, while the welcome page goes straight to Complete with both permissions
// granted, mark or not.
TEST_F(OnboardingTest, StepMachine)
{
    struct Row {
        const char* what;
        QString initialStep;
        bool trusted;
        bool microphone;
        bool justSetStored; // "WasAccessibilityJustSet" when the sheet is shown
        // Receives the fixture as an argument because the table's lambdas capture nothing; this is
        // why the fixture's members are public.
        std::function<void(OnboardingTest&)> act;
        OnboardingStep expected;
        bool animated;
    };
    const auto nothing = [](OnboardingTest&) {};
    // Settles after the call because the welcome page asks for the permissions again and decides
    // on an answer that arrives through the event loop. The continue actions of the two later
    // pages are checked without settling, so those must change the step within the call.
    const auto continueWelcome = [](OnboardingTest& t) { t.model->continueFromWelcome(); t.settle(); };
    const auto grantMicrophone = [](OnboardingTest& t) {
        // Both are set so that the request's answer and a later read of the microphone state
        // agree.
        t.fake.microphone = t.fake.microphoneAnswer = true;
        t.model->requestMicrophonePermission();
        t.settle();
        EXPECT_EQ(t.model->currentStep(), OnboardingStep::Microphone) << "half a second on the success state";
        EXPECT_TRUE(t.model->hasMicrophonePermission());
        t.advance(500ms);
    };
    // The initial text is matched exactly: "accessibility" and "microphone" open their pages,
    // while "restart", "complete" and the capitalised "Accessibility" fall back to Welcome.
    const Row rows[] = {
        {"opened at accessibility", "accessibility", false, false, false, nothing, OnboardingStep::Accessibility, false},
        {"opened at microphone", "microphone", true, false, false, nothing, OnboardingStep::Microphone, false},
        {"opened at restart", "restart", false, false, false, nothing, OnboardingStep::Welcome, false},
        {"opened at complete", "complete", true, true, false, nothing, OnboardingStep::Welcome, false},
        {"opened at another text", "Accessibility", false, false, false, nothing, OnboardingStep::Welcome, false},
        {"welcome, nothing granted", "welcome", false, false, false, continueWelcome, OnboardingStep::Accessibility, true},
        {"welcome, both granted", "welcome", true, true, false, continueWelcome, OnboardingStep::Complete, true},
        {"welcome, both granted, just set", "welcome", true, true, true, continueWelcome, OnboardingStep::Complete, true},
        {"welcome, accessibility only", "welcome", true, false, false, continueWelcome, OnboardingStep::Microphone, true},
        {"accessibility continue", "accessibility", true, false, false,
         [](OnboardingTest& t) { t.model->continueFromAccessibility(); }, OnboardingStep::Microphone, true},
        {"microphone granted", "microphone", true, false, false, grantMicrophone, OnboardingStep::Complete, true},
        {"microphone granted, just set", "microphone", true, false, true, grantMicrophone, OnboardingStep::Restart, true},
        {"microphone declined", "microphone", true, false, false,
         [](OnboardingTest& t) {
             t.model->requestMicrophonePermission();
             // Well past the 500ms after which a granted request moves on, so a wrongly scheduled
             // step change would show up here.
             t.advance(2s);
             EXPECT_FALSE(t.model->hasMicrophonePermission());
             EXPECT_EQ(t.fake.microphoneRequests, 1);
         },
         OnboardingStep::Microphone, false},
        {"microphone continue", "microphone", true, true, false,
         [](OnboardingTest& t) { t.model->continueFromMicrophone(); }, OnboardingStep::Complete, true},
        {"microphone continue, just set", "microphone", true, true, true,
         [](OnboardingTest& t) { t.model->continueFromMicrophone(); }, OnboardingStep::Restart, true},
        {"accessibility gained while watched", "accessibility", false, false, false,
         [](OnboardingTest& t) {
             t.model->openAccessibilitySettings();
             // The first tick of the watch comes while the permission is still missing, which
             // shows that the watch goes on after a negative read.
             t.advance(500ms);
             EXPECT_FALSE(t.model->hasAccessibilityPermission());
             t.fake.trusted = true;
             t.advance(500ms);
             EXPECT_TRUE(t.model->hasAccessibilityPermission()) << "the success state shows";
             EXPECT_EQ(t.model->currentStep(), OnboardingStep::Accessibility);
             EXPECT_TRUE(t.settings.store().boolean(PermissionOnboardingViewModel::WasAccessibilityJustSetKey));
             // Timeline from the press: 500ms reads missing, 1000ms reads granted, 1499ms still
             // shows the success state, and 1500ms moves to the microphone page.
             t.advance(499ms);
             EXPECT_EQ(t.model->currentStep(), OnboardingStep::Accessibility);
             t.advance(1ms);
         },
         OnboardingStep::Microphone, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears counters, events and held work from the previous row, and must come before
        // open(), which already reads the permissions.
        fake = {};
        fake.trusted = row.trusted;
        fake.microphone = row.microphone;
        // The settings outlive a row, and the row that gains accessibility while watched stores
        // this mark, so it is removed before the row's own value is applied.
        settings.store().remove(PermissionOnboardingViewModel::WasAccessibilityJustSetKey);
        if (row.justSetStored)
            settings.store().setBool(PermissionOnboardingViewModel::WasAccessibilityJustSetKey, true);
        open(row.initialStep);
        EXPECT_EQ(model->hasAccessibilityPermission(), row.trusted);
        EXPECT_EQ(model->hasMicrophonePermission(), row.microphone);
        row.act(*this);
        EXPECT_STREQ(name(model->currentStep()), name(row.expected));
        // Rows that end on Welcome skip the animation check; for a page opened directly, the
        // expected value is false because no step change took place.
        if (model->currentStep() != OnboardingStep::Welcome) {
            EXPECT_EQ(model->stepChangeAnimated(), row.animated);
        }
        // Reaching Restart or Complete must not launch, exit or show the tutorial by itself; those
        // wait for restartApp() and completeOnboarding().
        EXPECT_TRUE(fake.events.isEmpty()) << fake.events.join(", ").toStdString();
    }
}

TEST_F(OnboardingTest, ShowingTheSheetConsumesTheJustSetMarkOnce)
{
    settings.store().setBool(PermissionOnboardingViewModel::WasAccessibilityJustSetKey, true);
    open();
    EXPECT_TRUE(model->wasAccessibilityJustSet());
    EXPECT_FALSE(settings.store().contains(PermissionOnboardingViewModel::WasAccessibilityJustSetKey));

    // A stored false takes the other path: the key is not removed, so its presence afterwards
    // cannot be used as a sign that the sheet was never shown.
    settings.store().setBool(PermissionOnboardingViewModel::WasAccessibilityJustSetKey, false);
    open();
    EXPECT_FALSE(model->wasAccessibilityJustSet());
    EXPECT_TRUE(settings.store().contains(PermissionOnboardingViewModel::WasAccessibilityJustSetKey))
        << "false is left where it is";
}

TEST_F(OnboardingTest, RelaunchStoresTheFlagThenStartsThisProgramWithItsArgumentsThenExits)
{
    open(QStringLiteral("microphone"));
    model->restartApp();
    // Comparing the whole list fixes the order and also rules out a second start or a tutorial.
    EXPECT_EQ(fake.events, QStringList({QStringLiteral("start"), QStringLiteral("exit 0")}));
    EXPECT_EQ(fake.restartFlagAtStart, std::optional<bool>(true)) << "written before the start";
    EXPECT_EQ(fake.startedProgram, QCoreApplication::applicationFilePath());
    // The first entry of arguments() is the program itself; passing it on would hand the new copy
    // an extra argument.
    EXPECT_EQ(fake.startedArguments, QCoreApplication::arguments().mid(1));
}

TEST_F(OnboardingTest, ARelaunchThatCannotStartLogsAndStays)
{
    fake.startSucceeds = false;
    LogCapture log;
    open(QStringLiteral("microphone"));
    model->restartApp();
    EXPECT_EQ(fake.events, QStringList({QStringLiteral("start")})) << "no exit";
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR]"))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("无法重新启动应用")));
    // The flag is written before the start is tried and is not taken back when the start fails.
    EXPECT_TRUE(settings.store().boolean(PermissionOnboardingViewModel::NeedsRestartKey));
}

TEST_F(OnboardingTest, TheWatchRunsOnceSkipsBusyTicksAndStopsWithTheSheet)
{
    open(QStringLiteral("accessibility"));
    // Drops the reads made while the sheet opened, so the sums below count from the first press.
    fake.accessibilityReads = 0;
    model->openAccessibilitySettings();
    model->openAccessibilitySettings();
    EXPECT_EQ(fake.settingsOpened, 2);
    advance(500ms);
    // Each press is answered by a read of its own; the second press restarts the one watch.
    EXPECT_EQ(fake.accessibilityReads, 2 + 1) << "a second press restarts the one watch";

    fake.holdBackground = true;
    advance(500ms);
    advance(1500ms);
    // The two advances cover 2000ms, four periods of 500ms, yet one read waits: the ticks after
    // the first find it unfinished and add nothing.
    EXPECT_EQ(fake.waiting.size(), 1u) << "ticks are skipped while a read is in flight";
    // Cleared before release() so that work started from here on runs at once instead of being
    // queued again.
    fake.holdBackground = false;
    fake.release();
    advance(500ms);
    // Three reads before the hold, the held one counted on release, and one from the next tick
    // make five. The skipped ticks are not made up for.
    EXPECT_EQ(fake.accessibilityReads, 2 + 3);

    model->sheetClosed();
    EXPECT_FALSE(model->isWatchingAccessibility());
    // The permission is now there to be found, so a watch that survived the close would raise the
    // count, store the mark or change the step within these 3s.
    fake.trusted = true;
    advance(3s);
    EXPECT_EQ(fake.accessibilityReads, 2 + 3);
    EXPECT_FALSE(settings.store().contains(PermissionOnboardingViewModel::WasAccessibilityJustSetKey));
    EXPECT_EQ(model->currentStep(), OnboardingStep::Accessibility);
}

TEST_F(OnboardingTest, NothingHappensAfterTheModelIsGone)
{
    open(QStringLiteral("accessibility"));
    model->openAccessibilitySettings();
    fake.trusted = true;
    // The granted read starts the half second on the success state, so a delayed step change is
    // still due when the model is destroyed below.
    advance(500ms);
    EXPECT_TRUE(model->hasAccessibilityPermission());
    fake.holdBackground = true;
    model->requestMicrophonePermission();
    model.reset();
    // Granted after the model is gone, so the held request comes back with a yes that no longer
    // has a receiver.
    fake.microphoneAnswer = true;
    fake.release();
    advance(2s);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(OnboardingTest, CompletionMarksDoneAsksToCloseAndHandsOverAfterTheSheetIsGone)
{
    struct Row {
        const char* what;
        std::optional<qint64> shownCount;
        std::optional<bool> disabled;
        QStringList expected;
    };
    const Row rows[] = {
        {"never shown", std::nullopt, std::nullopt, {QStringLiteral("tutorial 1")}},
        {"shown count 0, not disabled", 0, false, {QStringLiteral("tutorial 1")}},
        {"shown once", 1, std::nullopt, {}},
        {"disabled", 0, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fake = {};
        fake.trusted = fake.microphone = true;
        SettingsStore& store = settings.store();
        // Both tutorial keys are written in each row, with an empty optional where the row has no
        // value, because the store is shared by all rows.
        store.set(QStringLiteral("/vorlin/tutorial/shown_count"),
                  row.shownCount ? std::optional<SettingsStore::Value>(*row.shownCount) : std::nullopt);
        store.set(QStringLiteral("/vorlin/tutorial/disabled"),
                  row.disabled ? std::optional<SettingsStore::Value>(*row.disabled) : std::nullopt);
        store.setBool(PermissionOnboardingViewModel::WasAccessibilityJustSetKey, true);
        open();
        // Opening the sheet consumed the first mark. It is stored again so that the check below
        // shows completion removing it, not open().
        store.setBool(PermissionOnboardingViewModel::WasAccessibilityJustSetKey, true);
        // Attached after open() because that call replaces the model; a spy made earlier would
        // watch the previous row's object.
        QSignalSpy dismissed(model.get(), &PermissionOnboardingViewModel::dismissRequested);
        model->completeOnboarding();
        // A repeated completion must neither ask to close again nor schedule a second tutorial,
        // which the exact event list at the end would reveal.
        model->completeOnboarding();
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(store.object(PermissionOnboardingViewModel::OnboardingCompletedKey),
                  std::optional<SettingsStore::Value>(true));
        EXPECT_FALSE(store.contains(PermissionOnboardingViewModel::WasAccessibilityJustSetKey));
        model.reset(); // the presenter closes the sheet
        // The handover is due 500ms after completion and has to survive the model's destruction:
        // nothing at 499ms, the row's expected events at 500ms.
        advance(499ms);
        EXPECT_TRUE(fake.events.isEmpty());
        advance(1ms);
        EXPECT_EQ(fake.events, row.expected);
    }
}

TEST_F(OnboardingTest, PermissionAnswersApplyInTheOrderOfTheirRequests)
{
    // Reads on threads of their own, each holding the answer of the moment it was asked for.
    HeldReads trust(false);
    trust.hold();
    QThreadPool pool;
    // Two accessibility reads are blocked at the same time, each occupying a thread. The default
    // limit follows the processor count, and with a single thread the second read would never
    // start.
    pool.setMaxThreadCount(8);
    // Declared after the pool so that it runs first on the way out. When an ASSERT returns early,
    // the pool's destructor waits for its threads, and a read still held would block it forever.
    const auto releaseAtTheEnd = qScopeGuard([&trust] { trust.releaseAll(); });
    PermissionOnboardingViewModel::Dependencies threaded = dependencies();
    threaded.permissions.accessibility = [&trust] { return trust.read(); };
    threaded.permissions.runInBackground = [&pool](std::function<void()> work) { pool.start(std::move(work)); };
    // Built by hand instead of through open() because it needs the threaded dependencies.
    model = std::make_unique<PermissionOnboardingViewModel>(QStringLiteral("welcome"), threaded);

    model->appear();
    ASSERT_TRUE(trust.waitForStarted(1));
    // The first read has already started and keeps false; the one asked for by the continue below
    // will carry true.
    trust.set(true);
    model->continueFromWelcome();
    ASSERT_TRUE(trust.waitForStarted(2)) << "the continue asks again";
    // Read 1 is the newer one. It is let go first so that the answers arrive in the reverse order
    // of their requests.
    trust.release(1);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return model->hasAccessibilityPermission(); }));
    EXPECT_EQ(model->currentStep(), OnboardingStep::Microphone) << "decided on the newer answer";

    trust.release(0);
    // The late answer must have been produced and then delivered before the checks; without both
    // waits they could pass simply because it had not arrived.
    pool.waitForDone();
    settle();
    EXPECT_TRUE(model->hasAccessibilityPermission()) << "the older answer came last and was left out";
    EXPECT_EQ(model->currentStep(), OnboardingStep::Microphone);
}

TEST_F(OnboardingTest, TheAccessibilitySwitchIsTurnedOnOffTheMainThread)
{
    QThreadPool pool;
    std::atomic<int> calls = 0;
    // Starts as true so that the final check also fails if the switch was never called. Both
    // values are atomic because a pool thread writes them.
    std::atomic<bool> onMain = true;
    PermissionOnboardingViewModel::Dependencies threaded = dependencies();
    threaded.runInBackground = [&pool](std::function<void()> work) { pool.start(std::move(work)); };
    threaded.openAccessibilitySettings = [&] {
        onMain = Dispatch::isMainThread();
        ++calls;
    };
    model = std::make_unique<PermissionOnboardingViewModel>(QStringLiteral("accessibility"), threaded);
    model->openAccessibilitySettings();
    EXPECT_TRUE(model->isWatchingAccessibility()) << "the watch starts at once";
    // Waits for the pool's work to end, so the count and the thread check are read after the call
    // has returned.
    pool.waitForDone();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(onMain);
}

TEST_F(OnboardingTest, EveryCheckSaysWhyAPermissionIsMissingAndThePagesGoOnWithoutIt)
{
    fake.accessibilityWhy = QStringLiteral("no bus");
    fake.microphoneWhy = QStringLiteral("no sound server");
    open();
    EXPECT_EQ(model->accessibilityProblem(), QStringLiteral("no bus"));
    EXPECT_EQ(model->microphoneProblem(), QStringLiteral("no sound server"));
    EXPECT_EQ(model->completionSubtitle(), QStringLiteral("部分权限尚未开启，可随时在设置中重新检测"));

    // Pressing the switch is answered once its call returned, even where it changed nothing.
    fake.holdBackground = true;
    model->continueFromWelcome();
    fake.release();
    ASSERT_EQ(model->currentStep(), OnboardingStep::Accessibility);
    // The reason differs from the one read at opening, so finding it later proves that a fresh
    // read followed the press.
    fake.accessibilityWhy = QStringLiteral("support off");
    model->openAccessibilitySettings();
    EXPECT_TRUE(model->isEnablingAccessibility());
    fake.release(); // the switch
    // A second call is needed because this read is queued while the switch's work is being
    // released, after the first batch was taken out.
    fake.release(); // the read after it
    EXPECT_FALSE(model->isEnablingAccessibility());
    EXPECT_EQ(fake.settingsOpened, 1);
    EXPECT_EQ(model->accessibilityProblem(), QStringLiteral("support off"));
    model->continueFromAccessibility();
    EXPECT_EQ(model->currentStep(), OnboardingStep::Microphone) << "on without the permission";

    fake.microphoneWhy = QStringLiteral("no input");
    model->requestMicrophonePermission();
    EXPECT_TRUE(model->isCheckingMicrophone());
    fake.release(); // the request
    // A refusal is followed by another read for its reason, and the page counts as checking until
    // that has come back.
    fake.release(); // the read that says why
    EXPECT_FALSE(model->isCheckingMicrophone());
    EXPECT_EQ(fake.microphoneRequests, 1);
    EXPECT_EQ(model->microphoneProblem(), QStringLiteral("no input"));
    EXPECT_EQ(model->currentStep(), OnboardingStep::Microphone) << "a refusal stays on the page";
    model->continueFromMicrophone();
    EXPECT_EQ(model->currentStep(), OnboardingStep::Complete) << "nothing was granted: no restart";

    // A grant leaves no problem behind.
    fake.microphone = fake.microphoneAnswer = true;
    model->requestMicrophonePermission();
    // One call is enough here: a grant clears the problem and ends the checking state without a
    // further read for a reason.
    fake.release();
    EXPECT_TRUE(model->hasMicrophonePermission());
    EXPECT_EQ(model->microphoneProblem(), QString());
    EXPECT_FALSE(model->isCheckingMicrophone());
}
