/*
 * Carries typing and selection requests from the main thread to the typing thread and brings the
 * answers back. Each asynchronous call posts a job to the TypingWorker, which runs it with its
 * TextInputMgr; the job finishes the read or the typing there and then queues `done` with copied
 * values through Dispatch::mainAsync(). Two calls differ: getFrontmostApp() answers on the
 * caller's thread, and withTypingKeys() runs its job on the typing thread with no trip back.
 */
#include "TextInsertion.h"

#include "base/Dispatch.h"
#include "platform/input/KeyEventPoster.h"
#include "platform/x11/Workspace.h"
#include "textinput/TextInputMgr.h"
#include "textinput/TypingWorker.h"

#include <thread>

namespace {

// What the manager types through, as a key press of the coordinator's uses it.
EnterKeyPress::Keys typingKeys(TextInputMgr& manager)
{
    // The callbacks keep the raw poster pointer and a reference to the manager, so the keys are
    // usable just as long as both live.
    const TextInputMgr::Options& options = manager.options();
    KeyEventPoster* poster = options.poster;
    return {
        .workspace = options.workspace,
        .isTrusted = options.isProcessTrusted,
        .canCreateEvents = options.hasSyntheticInput,
        .post = [poster](const QList<KeyEventPoster::KeyStroke>& strokes) { return poster->post(strokes); },
        .waitUntilKeysFree = [poster](quint32 allowedFlags) { return poster->waitUntilKeysFree(allowedFlags); },
        .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        .lockedReason = [&manager] { return manager.lockedReason(); },
    };
}

// The text-input manager on its thread, as the coordinator uses it.
class WorkerTextInsertion : public TextInsertion {
public:
    WorkerTextInsertion(TypingWorker& worker, Workspace& workspace) : m_worker(worker), m_workspace(workspace) {}

    void inputTextToFocusedField(const QString& text, Typed done) override
    {
        m_worker.post([text, done = std::move(done)](TextInputMgr& manager) {
            TextInputMgr::InputResult result = manager.inputTextToFocusedField(text);
            // The result is moved into an Outcome owned by the queued call, so the main thread
            // reads nothing that belongs to the manager.
            Dispatch::mainAsync([done, outcome = Outcome{.appInfo = std::move(result.application),
                                                         .method = std::move(result.method),
                                                         .leftOnClipboard = result.leftOnClipboard,
                                                         .passwordRefused = result.passwordRefused}] { done(outcome); });
        });
    }
    void setPasteFollowUpHandler(ClipboardTool::FollowUpHandler handler) override
    {
        m_worker.post([handler](TextInputMgr& manager) { manager.setPasteFollowUpHandler(handler); });
    }
    void getSelectedTextWithoutKeys(Selection done) override
    {
        m_worker.post([done = std::move(done)](TextInputMgr& manager) {
            // PRIMARY is passed as a function, so the frontmost application is looked up and its
            // selection read only when the bus gave no text.
            const std::optional<QString> selected = selectionWithoutKeys(
                manager.getSelectedText(), [&manager] { return manager.focusedPrimarySelection(manager.getFrontmostApp()); });
            Dispatch::mainAsync([done, selected] { done(selected); });
        });
    }
    void getSelectedTextBySimulatingCopy(Selection done) override
    {
        m_worker.post([done = std::move(done)](TextInputMgr& manager) {
            // The capture initializer runs the copy here, on the typing thread, before anything is
            // queued; moving the call into the lambda's body would make the main thread wait for
            // it.
            Dispatch::mainAsync([done, selected = manager.getSelectedTextBySimulatingCopy()] { done(selected); });
        });
    }
    std::optional<RunningApplication> getFrontmostApp() override
    {
        // Needs just the workspace, not the worker's manager, so it does not queue behind a typing
        // in progress.
        return TextInputMgr::frontmostApplication(m_workspace);
    }
    void withTypingKeys(std::function<void(const EnterKeyPress::Keys& keys)> job) override
    {
        // The keys are a temporary that ends when the job returns, so the job must not keep a
        // reference to them.
        m_worker.post([job = std::move(job)](TextInputMgr& manager) { job(typingKeys(manager)); });
    }

private:
    TypingWorker& m_worker;
    Workspace& m_workspace;
};

} // namespace

std::optional<QString> TextInsertion::selectionWithoutKeys(const std::optional<QString>& bus,
                                                          const std::function<std::optional<QString>()>& primary)
{
    // An empty bus text counts as no answer: "" with PRIMARY "abc" gives "abc", while a bus text
    // of two spaces is returned without calling primary().
    if (bus && !bus->isEmpty())
        return bus;
    std::optional<QString> fromPrimary = primary();
    if (!fromPrimary || fromPrimary->isEmpty())
        return std::nullopt;
    return fromPrimary;
}

TextInsertion& TextInsertion::standard()
{
    // Built at the first call and kept until the process exits; it stores references, so the
    // shared worker and workspace must stay valid as long.
    static WorkerTextInsertion instance(TypingWorker::shared(), Workspace::shared());
    return instance;
}
