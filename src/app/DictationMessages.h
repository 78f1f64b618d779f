#pragma once

#include "audio/AudioRecorder.h"
#include "base/Error.h"

#include <QString>

#include <optional>

// The short texts a dictation shows when it ends without text. Pure functions.
namespace DictationMessages {

// A recording that kept no file, by the recorder's reason.
QString recorderFailureMessage(std::optional<AudioRecorder::RecordingFailureReason> reason);

// A failed file recognition (device or server): the first matching rule of
// "4004" → the engine's code text; a sign-in refusal (401/403) of the file-recognition service,
// or a description naming a sign-in ("授权失败", "unauthorized", "forbidden", "token", "登录", in
// any case) → the sign-in text; anything else → "这次没听清，我们再来一次".
QString failureMessage(const Error& error);

// A real-time failure: a real-time engine error shows its own text; any other error the prefix,
// ": " and its trimmed description, or the prefix alone when that is blank.
QString realtimeErrorMessage(const Error& error, const QString& prefix);
// A recogniser that did not start: a configuration error while config.json has a problem
// (configurationProblem) names the file and its key after "启动失败: "; else as realtimeErrorMessage.
QString startFailureMessage(const Error& error, const std::optional<QString>& configurationProblem);

// Also the toast of a dictation without a signed-in user.
inline const QString NotSignedIn = QStringLiteral("你还没登录，先登录再试试");
inline const QString TooShort = QStringLiteral("你刚才说得有点短，再多说一点试试");
// A dictation whose recognition ended without any text.
inline const QString NoText = QStringLiteral("没有识别到文字");
// Nothing typed the text (a terminal that read no paste): it waits on the clipboard.
inline const QString LeftOnClipboard = QStringLiteral("这里没法直接输入，文字已放到剪贴板，请手动粘贴");
// A password field no key could type into: the text is not put on the clipboard, whose history keeps it.
inline const QString PasswordNotTyped = QStringLiteral("密码框没法直接输入，为了安全没有放到剪贴板，请手动输入");
// Another program took the clipboard during a paste: the user's content could not come back.
inline const QString ClipboardTaken = QStringLiteral("剪贴板已被其他程序接管，原来的内容没能放回");

} // namespace DictationMessages
