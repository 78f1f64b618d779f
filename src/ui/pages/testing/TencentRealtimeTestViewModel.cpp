/*
 * Drives one live speech-recognition session at a time and mirrors its progress in text
 * properties. start() clears the last results and queues runSession, which checks the credentials,
 * creates the recogniser and wires its callbacks to the setters. A session ends through
 * handleFinalResult or handleError, both of which finish in endSession; stop() only asks the
 * recogniser to finish. The recogniser and the start clock therefore belong to a single session.
 */
#include "TencentRealtimeTestViewModel.h"

#include "ui/kit/PropertyAssignment.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "base/Dispatch.h"
#include "util/AppConfig.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace {

// The text's user-perceived characters.
QStringList graphemes(const QString& text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary closes the part begun at the previous one, and the end of the text is itself a
    // boundary, so the last character is included. "ab" has boundaries at 1 and 2 and gives "a"
    // and "b"; an empty text gives no parts.
    while (finder.toNextBoundary() != -1) {
        parts.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return parts;
}

} // namespace

TencentRealtimeTestViewModel::Dependencies TencentRealtimeTestViewModel::Dependencies::standard()
{
    // Both are functions rather than values, so they are evaluated when a session or summary needs
    // them, not when the model is built.
    return {
        .credentials = [] { return TencentRealtimeV2Credentials::fromConfig(AppConfig::current()); },
        .environment = [] { return TencentRealtimeV2Environment::standard(); },
    };
}

TencentRealtimeTestViewModel::TencentRealtimeTestViewModel(QObject* parent)
    : TencentRealtimeTestViewModel(Dependencies::standard(), parent)
{
}

TencentRealtimeTestViewModel::TencentRealtimeTestViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

TencentRealtimeTestViewModel::~TencentRealtimeTestViewModel() = default;

QStringList TencentRealtimeTestViewModel::availableEngines() const
{
    return {QStringLiteral("16k_zh_en_2.0"), QStringLiteral("16k_zh_en_speaker_2.0")};
}

QString TencentRealtimeTestViewModel::maskedSecretId(const QString& secretId)
{
    const QStringList characters = graphemes(secretId);
    // Up to 8 characters, the two ends of 4 would together show the whole id, so only the stars
    // are returned. The 9 characters of "abcdefghi" give "abcd****fghi".
    if (characters.size() < 9)
        return QStringLiteral("****");
    return characters.mid(0, 4).join(QString()) + QStringLiteral("****")
        + characters.mid(characters.size() - 4).join(QString());
}

QString TencentRealtimeTestViewModel::credentialSummary() const
{
    const TencentRealtimeV2Credentials credentials = m_dependencies.credentials();
    // Both values go into one arg() call, so a "%2" inside the appId is not taken for a
    // placeholder.
    return QStringLiteral("appId=%1, secretId=%2").arg(credentials.appId, maskedSecretId(credentials.secretId));
}

void TencentRealtimeTestViewModel::start()
{
    if (m_isRunning)
        return;
    // Runs while m_isRunning is still false, so it leaves the status at "未开始"; the status has to
    // be set again below.
    reset();
    setRunning(true);
    setStatusText(QStringLiteral("实时识别中..."));
    m_startedAt.emplace();
    // The clock starts before the session is queued, so the elapsed time also covers the wait and
    // the setup.
    m_startedAt->start();
    QPointer<TencentRealtimeTestViewModel> guard(this);
    Dispatch::mainAsync([guard] {
        if (guard)
            guard->runSession();
    });
}

void TencentRealtimeTestViewModel::runSession()
{
    const TencentRealtimeV2Credentials credentials = m_dependencies.credentials();
    // Bad credentials end the session here, before a recogniser exists; handleError clears the
    // running flag, so start() can be called again.
    if (auto invalid = credentials.validate())
        return handleError(invalid->toError());

    QPointer<TencentRealtimeTestViewModel> guard(this);
    // The model owns the recogniser, so its callbacks refer back through a QPointer and do nothing
    // once the model is gone. Each text callback replaces the property's text rather than adding
    // to it.
    TencentRealtimeV2LiveRecognizer::Callbacks callbacks{
        .onStateChange = [guard](const QString& state) { if (guard) guard->setStatusText(state); },
        .onPartialText = [guard](const QString& text) { if (guard) guard->setPartialText(text); },
        .onFinalText = [guard](const TencentRealtimeV2SessionResult& result) {
            if (guard)
                guard->handleFinalResult(result);
        },
        .onError = [guard](const Error& error) { if (guard) guard->handleError(error); },
        .onVoiceId = [guard](const QString& id) { if (guard) guard->setVoiceId(id); },
    };
    m_recognizer = TencentRealtimeV2LiveRecognizer::create(credentials, m_engineModelType, std::move(callbacks),
                                                           m_dependencies.environment());
    // A start answered after the session ended (its recogniser let go) has nothing to report.
    m_recognizer->start([guard, recognizer = std::weak_ptr(m_recognizer)](const std::optional<Error>& error) {
        // The weak pointer keeps this reply from prolonging the recogniser's life. If onError has
        // already ended the session, m_recognizer is empty and the same failure is not handled
        // twice.
        const auto current = recognizer.lock();
        if (guard && error && current && guard->m_recognizer == current)
            guard->handleError(*error);
    });
}

void TencentRealtimeTestViewModel::stop()
{
    if (!m_isRunning)
        return;
    // The running flag stays set until the final result or an error arrives, so start() is refused
    // while the recogniser is finishing.
    setStatusText(QStringLiteral("停止录音中..."));
    if (m_recognizer)
        m_recognizer->stop();
}

void TencentRealtimeTestViewModel::reset()
{
    setPartialText(QString());
    setFinalText(QString());
    setErrorText(QString());
    setVoiceId(QString());
    setStableSentenceCount(0);
    setElapsedText(QStringLiteral("--"));
    // Called during a session, this clears the texts but keeps the status of a running one; the
    // recogniser and the clock are not touched.
    setStatusText(m_isRunning ? QStringLiteral("实时识别中...") : QStringLiteral("未开始"));
}

void TencentRealtimeTestViewModel::handleFinalResult(const TencentRealtimeV2SessionResult& result)
{
    setFinalText(result.finalText);
    // The last partial text may differ from the final one, so both properties are given the final
    // text.
    setPartialText(result.finalText);
    setVoiceId(result.voiceId);
    setStableSentenceCount(int(result.stableSentences.size()));
    // Must be read before endSession drops the clock. 1,234,000,000 ns / 1e9 is 1.234 and shows as
    // "1.23s".
    if (m_startedAt)
        setElapsedText(QString::asprintf("%.2fs", double(m_startedAt->nsecsElapsed()) / 1e9));
    // An empty text still counts as a completed session and differs only in its status line.
    setStatusText(result.finalText.isEmpty() ? QStringLiteral("识别完成，但没有返回文本") : QStringLiteral("识别成功"));
    endSession();
}

void TencentRealtimeTestViewModel::handleError(const Error& error)
{
    // Partial text received so far stays visible beside the error, and the elapsed time is not
    // filled in.
    setErrorText(error.localizedDescription());
    setStatusText(QStringLiteral("识别失败"));
    endSession();
}

void TencentRealtimeTestViewModel::endSession()
{
    setRunning(false);
    // Letting go here is also what makes a late reply to start() fail its comparison in
    // runSession.
    m_recognizer.reset();
    m_startedAt.reset();
}

void TencentRealtimeTestViewModel::setEngineModelType(const QString& engineModelType)
{
    // Read when runSession creates the recogniser, so a change during a session takes effect with
    // the next one.
    assignProperty(this, m_engineModelType, engineModelType, &TencentRealtimeTestViewModel::engineModelTypeChanged);
}

void TencentRealtimeTestViewModel::setRunning(bool running)
{
    assignProperty(this, m_isRunning, running, &TencentRealtimeTestViewModel::isRunningChanged);
}

void TencentRealtimeTestViewModel::setStatusText(const QString& text)
{
    // Carries both this model's fixed texts and the state strings that the recogniser passes to
    // onStateChange.
    assignProperty(this, m_statusText, text, &TencentRealtimeTestViewModel::statusTextChanged);
}

void TencentRealtimeTestViewModel::setPartialText(const QString& text)
{
    assignProperty(this, m_partialText, text, &TencentRealtimeTestViewModel::partialTextChanged);
}

void TencentRealtimeTestViewModel::setFinalText(const QString& text)
{
    assignProperty(this, m_finalText, text, &TencentRealtimeTestViewModel::finalTextChanged);
}

void TencentRealtimeTestViewModel::setErrorText(const QString& text)
{
    assignProperty(this, m_errorText, text, &TencentRealtimeTestViewModel::errorTextChanged);
}

void TencentRealtimeTestViewModel::setVoiceId(const QString& id)
{
    assignProperty(this, m_voiceId, id, &TencentRealtimeTestViewModel::voiceIdChanged);
}

void TencentRealtimeTestViewModel::setStableSentenceCount(int count)
{
    // Set from the final result alone, so it stays 0 while a session is running.
    assignProperty(this, m_stableSentenceCount, count, &TencentRealtimeTestViewModel::stableSentenceCountChanged);
}

void TencentRealtimeTestViewModel::setElapsedText(const QString& text)
{
    assignProperty(this, m_elapsedText, text, &TencentRealtimeTestViewModel::elapsedTextChanged);
}
