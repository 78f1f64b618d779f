/*
 * Carries a recognised text through optional correction and translation to the typing thread, then
 * on to the report and the automatic Enter. The run's Origin is settled at the start and handed
 * from stage to stage, so the text is delivered under its own ticket however long the services
 * take. An empty text gives its ticket up with drop(); any other holds it until the finished
 * callback given by deliver() is called. The service callbacks hold m_alive weakly and hop to the
 * main queue before they touch the chain.
 */
#include "ResultChain.h"

#include "api/RewriteTextService.h"
#include "api/TranslationService.h"
#include "app/DictationContext.h"
#include "app/DictationGeneration.h"
#include "app/DictationMessages.h"
#include "app/DictationOverlay.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/WordCount.h"

using namespace DictationContext;
using namespace std::chrono_literals;

// m_dependencies is declared before the reporter and the automatic Enter, so both can be built
// from it here; keep that order. The toasts lambda asks overlay() at each use instead of keeping a
// pointer, while the typing job captures the textInput pointer itself and not the chain.
ResultChain::ResultChain(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)),
      m_reporter({
          .toasts = [this]() -> ToastPresenter* { return overlay(); },
          .now = m_dependencies.now,
      }),
      m_automaticEnter({
          .scheduleOnMain = m_dependencies.scheduleOnMain,
          .onTypingThread = [textInput = m_dependencies.textInput](std::function<void(const AutomaticEnter::Keys&)> job) {
              textInput->withTypingKeys(std::move(job));
          },
      })
{
    if (!m_dependencies.textInput)
        return;
    // The handler only posts a job with no delay, so followPaste runs where the scheduler runs its
    // jobs, whichever thread reports the follow-up. m_alive is tested inside the job because the
    // chain may be destroyed between the two.
    m_dependencies.textInput->setPasteFollowUpHandler(
        [schedule = m_dependencies.scheduleOnMain, this, alive = std::weak_ptr(m_alive)](ClipboardTool::FollowUp followUp) {
            schedule(0ms, [this, alive, followUp] {
                if (alive.lock())
                    followPaste(followUp);
            });
        });
}

void ResultChain::handleSuccessfulRecognition(const RecognizeAudioFileResponse& response,
                                              const std::optional<RunningApplication>& frontApp,
                                              std::optional<Origin> origin)
{
    // Settled before the check for an empty text, because that path needs the ticket too, to give
    // it back.
    const Origin run = origin ? *origin : Origin{.generation = m_dependencies.generation->current(), .ticket = m_dependencies.order->take()};
    const std::optional<QString> text = nonEmpty(response.text);
    if (!text) {
        // Without this, texts with later tickets would wait for one that never comes.
        m_dependencies.order->drop(run.ticket);
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        VLOG_WARNING(QStringLiteral("识别文本为空"));
        m_dependencies.toast(DictationMessages::NoText);
        return;
    }
    VLOG_INFO(QStringLiteral("识别成功，原始文本: ") + LogText::length(*text));
    // Both settings are read once per text, and the target language travels with the callback:
    // changing it while the correction is under way affects the next text, not this one.
    const bool correction = isCorrectionEnabled();
    const std::optional<QString> targetLanguage = outputLanguage();

    if (!correction) {
        translationStage(run, *text, response, targetLanguage);
        return;
    }
    VLOG_INFO(QStringLiteral("智能优化功能已启用，开始优化文本"));
    RewriteTextService().rewriteText(
        *text, bundleIdentifier(frontApp), localizedName(frontApp), QStringLiteral("macos"),
        [this, alive = std::weak_ptr(m_alive), run, text = *text, response,
         targetLanguage](const Result<RewriteTextResponse>& result) {
            Dispatch::mainAsync([this, alive, run, text, response, targetLanguage, result] {
                if (!alive.lock())
                    return;
                QString rewritten = text;
                if (result.ok()) {
                    // A success with an empty text is treated like a failure: the recognised text
                    // stands.
                    rewritten = nonEmpty(result.value().text).value_or(text);
                    VLOG_INFO(QStringLiteral("智能优化成功: %1 -> %2").arg(LogText::length(text), LogText::length(rewritten)));
                } else {
                    VLOG_WARNING(QStringLiteral("智能优化失败: %1，使用原始文本").arg(result.error().localizedDescription()));
                }
                translationStage(run, rewritten, response, targetLanguage);
            });
        });
}

// Receives the corrected text, or the recognised one when correction is off or failed. Without a
// target language it goes straight on to the typing within the same call; otherwise the
// translation's completion continues the run.
void ResultChain::translationStage(Origin run, const QString& text, const RecognizeAudioFileResponse& response,
                                   std::optional<QString> targetLanguage)
{
    if (!targetLanguage) {
        finishAndInsertText(run, text, response);
        return;
    }
    VLOG_INFO(QStringLiteral("需要翻译，目标语言: ") + *targetLanguage);
    TranslationService::shared().translateText(
        text, QStringLiteral("macos"), std::nullopt, *targetLanguage,
        [this, alive = std::weak_ptr(m_alive), run, text, response](const Result<std::optional<QString>>& result) {
            Dispatch::mainAsync([this, alive, run, text, response, result] {
                if (!alive.lock())
                    return;
                QString translated = text;
                if (result.ok()) {
                    // A successful reply may still hold no text; the input of this stage is then
                    // typed untranslated.
                    translated = nonEmpty(result.value()).value_or(text);
                    VLOG_INFO(QStringLiteral("翻译成功: %1 -> %2").arg(LogText::length(text), LogText::length(translated)));
                } else {
                    VLOG_WARNING(QStringLiteral("翻译失败: %1，使用识别/改写后的文本").arg(result.error().localizedDescription()));
                }
                finishAndInsertText(run, translated, response);
            });
        });
}

void ResultChain::finishAndInsertText(Origin run, const QString& text, const RecognizeAudioFileResponse& response)
{
    // A newer dictation keeps its overlay; this text is still typed, in its turn.
    if (DictationOverlay* shown = overlay(); shown && m_dependencies.generation->isCurrent(run.generation))
        shown->finishRecognizing();
    // The job runs when the order reaches this ticket, which may be well after this call returns.
    // If the chain has gone by then, finished is called at once so that the order can move on.
    m_dependencies.order->deliver(run.ticket, [this, alive = std::weak_ptr(m_alive), text, response](std::function<void()> finished) {
        if (!alive.lock())
            return finished();
        performTextInput(text, response, std::move(finished));
    });
}

void ResultChain::performTextInput(const QString& text, const RecognizeAudioFileResponse& response, std::function<void()> finished)
{
    typeText(text, [this, text, response, finished = std::move(finished)](const TextInsertion::Outcome& outcome) {
        const int wordCount = countWords(text);
        VLOG_INFO(QStringLiteral("识别文本字数统计: %1").arg(wordCount));
        // Reported before the checks below, so a text left on the clipboard or refused by a
        // password field is reported as well. The count is of the final text, after correction and
        // translation, not of the recognised one.
        m_reporter.reportInput(response, outcome.appInfo, outcome.method, wordCount);
        // The Enter would submit the field without the text that never reached it.
        if (outcome.leftOnClipboard || outcome.passwordRefused) {
            VLOG_INFO(QStringLiteral("🚫 文本未输入，不模拟按键"));
            return finished();
        }
        // The next text waits for the Enter: it would submit that text too.
        m_automaticEnter.handleOverOverIfNeeded(response, finished);
    });
}

void ResultChain::typeText(const QString& text, std::function<void(const TextInsertion::Outcome& outcome)> typed)
{
    // The toast comes before typed(), so the user is told before the report and the Enter are
    // dealt with. If an outcome had both flags set, the clipboard message would win.
    m_dependencies.textInput->inputTextToFocusedField(
        text, [this, alive = std::weak_ptr(m_alive), typed = std::move(typed)](const TextInsertion::Outcome& outcome) {
            if (!alive.lock())
                return;
            if (outcome.leftOnClipboard)
                m_dependencies.toast(DictationMessages::LeftOnClipboard);
            else if (outcome.passwordRefused)
                m_dependencies.toast(DictationMessages::PasswordNotTyped);
            typed(outcome);
        });
}

void ResultChain::followPaste(ClipboardTool::FollowUp followUp)
{
    if (followUp == ClipboardTool::FollowUp::ClipboardTaken) {
        m_dependencies.toast(DictationMessages::ClipboardTaken);
    } else if (followUp == ClipboardTool::FollowUp::LateRead) {
        // The target application has read the text after all, so the message shown by typeText no
        // longer holds; it is dismissed by naming that same message.
        if (DictationOverlay* shown = overlay())
            shown->dismissToast(DictationMessages::LeftOnClipboard);
    }
}

DictationOverlay* ResultChain::overlay() const
{
    // Callers see null both when no overlay function was given and when it returns none, so one
    // check covers both.
    return m_dependencies.overlay ? m_dependencies.overlay() : nullptr;
}
