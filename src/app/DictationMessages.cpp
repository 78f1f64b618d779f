/*
 * Chooses the one short text shown for a failed dictation. File recognition is judged by ordered
 * rules over the error's code, its user info and its description; real-time failures keep the
 * engine's own text where there is one and otherwise join a prefix and the description.
 */
#include "DictationMessages.h"

#include "api/ServiceErrors.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "audio/RecordingFailureMessage.h"

namespace DictationMessages {

namespace {

const QString kNotHeard = QStringLiteral("这次没听清，我们再来一次");

} // namespace

QString recorderFailureMessage(std::optional<AudioRecorder::RecordingFailureReason> reason)
{
    return RecordingFailureMessage::text(reason);
}

QString failureMessage(const Error& error)
{
    // Lowered once so that "Unauthorized" matches too; the words searched for below must therefore
    // be in lower case.
    const QString description = error.localizedDescription().toLower();
    const QVariant apiCodeValue = error.userInfo.value(QString::fromLatin1(ServiceErrors::APIErrorCodeKey));
    bool hasApiCode = false;
    // A missing or non-numeric entry converts to 0 with the flag false, which is why the code is
    // compared only through apiCodeIs.
    const qlonglong apiCode = apiCodeValue.toLongLong(&hasApiCode);
    const auto apiCodeIs = [&](qlonglong code) { return hasApiCode && apiCode == code; };

    // Tested first: an error with code 4004 whose description also mentions a token still gets
    // this text.
    if (description.contains(QStringLiteral("4004")) || error.code == 4004 || apiCodeIs(4004))
        return QStringLiteral("识别失败: ASR 4004， DUVEV");
    const bool signInProblem = apiCodeIs(401) || apiCodeIs(403) || error.code == 401 || error.code == 403;
    // The numbers count only in this domain; a 403 from elsewhere is a sign-in problem only if its
    // description has one of the words below.
    if (error.domain == QStringLiteral("QASRServiceErrorDomain") && signInProblem)
        return NotSignedIn;
    for (const char* word : {"授权失败", "unauthorized", "forbidden", "token", "登录"}) {
        if (description.contains(QString::fromUtf8(word)))
            return NotSignedIn;
    }
    return kNotHeard;
}

QString realtimeErrorMessage(const Error& error, const QString& prefix)
{
    if (const auto realtimeError = TencentRealtimeV2Error::fromError(error))
        return realtimeError->displayMessage();
    const QString description = error.localizedDescription().trimmed();
    // With the prefix "启动失败", " timeout " gives "启动失败: timeout" and a blank description gives
    // "启动失败" alone.
    return description.isEmpty() ? prefix : prefix + QStringLiteral(": ") + description;
}

QString startFailureMessage(const Error& error, const std::optional<QString>& configurationProblem)
{
    const auto realtimeError = TencentRealtimeV2Error::fromError(error);
    // The credentials are checked first: a problem in the file is what stopped the start.
    if (configurationProblem && realtimeError && realtimeError->kind() == TencentRealtimeV2Error::Kind::InvalidConfiguration)
        return QStringLiteral("启动失败: ") + *configurationProblem;
    return realtimeErrorMessage(error, QStringLiteral("启动失败"));
}

} // namespace DictationMessages
