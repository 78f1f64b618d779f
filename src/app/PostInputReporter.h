#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "api/User.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class ToastPresenter;

// What follows a typed dictation in the background: the record update on the server (the
// focused application, the typing method, the model name and the word count), and the refresh of
// the signed-in user, whose total of generated words syncs the achievements. Neither touches the
// dictation's state and neither failure reaches the user.
//
// Main thread. The server answers on the network thread: the record update only logs there. The
// user's record is fetched and cached by UserManager, which drops a reply for a login that is
// gone; only a record of the present login is synced.
class PostInputReporter {
public:
    struct Dependencies {
        std::function<ToastPresenter*()> toasts; // asked at each use; none: no toast
        std::function<QDateTime()> now;
    };

    static constexpr const char* ModelName = "SenseVoice";

    explicit PostInputReporter(Dependencies dependencies);

    // Starts both, side by side; nothing waits for them.
    void reportInput(const RecognizeAudioFileResponse& response, const QMap<QString, QString>& appInfo,
                     const QString& textInputMethod, int wordCount);
    void updateRecognizeRecord(const RecognizeAudioFileResponse& response, const QMap<QString, QString>& appInfo,
                               const QString& textInputMethod, int wordCount);
    void refreshUser();
    // Stores nothing itself: syncs the achievements with the user's total, announces a new level
    // and always posts "AchievementProgressUpdatedNotification".
    void handleAchievementUpdate(const User& user);

    // "已达成「…」 · 累计 1,234 字".
    static QString achievementToastText(const QString& achievedTitle, quint64 totalWords);

private:
    Dependencies m_dependencies;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // user refreshes hold it weakly
};
