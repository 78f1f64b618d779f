#pragma once

#include <QString>

// Names of the notifications the pages, the dictation coordinator and the main window exchange
// on NotificationCenter::defaultCenter(). None of them carries user information.
namespace NotificationNames {

// A sign-in has fetched the user's record; the dashboard refreshes.
inline const QString LoginSuccess = QStringLiteral("LoginSuccessNotification");
// The user signed out, or the server refused the login; the main window asks for a new sign-in.
inline const QString Logout = QStringLiteral("LogoutNotification");
// UserManager::logout() removed the login and the cached record, whichever way the user signed
// out; what a page shows of the account goes with them.
inline const QString LoginCleared = QStringLiteral("LoginClearedNotification");
// A fetch of the user's record failed for another reason than a refused login.
inline const QString NetworkError = QStringLiteral("NetworkErrorNotification");
// Asks the main window to show its settings page.
inline const QString SwitchToSettingsTab = QStringLiteral("SwitchToSettingsTab");
// The coordinator synced the achievements after a typed text; the dashboard re-reads them.
inline const QString AchievementProgressUpdated = QStringLiteral("AchievementProgressUpdatedNotification");

} // namespace NotificationNames
