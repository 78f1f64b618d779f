#pragma once

#include "achievement/AchievementProgress.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>

class Pasteboard;

// The model of the milestone journey sheet: the texts of one progress snapshot, which it never
// changes, and the share action. Main thread.
class AchievementJourneyViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentTitle READ currentTitle CONSTANT)
    Q_PROPERTY(QString totalText READ totalText CONSTANT)
    Q_PROPERTY(double progressRatio READ progressRatio CONSTANT)
    Q_PROPERTY(QString nextLevelText READ nextLevelText CONSTANT)
    Q_PROPERTY(bool canShare READ canShare CONSTANT)
    Q_PROPERTY(QString milestoneText READ milestoneText CONSTANT)
    // One map per level, lowest first: "level" (raw value), "title", "reached", "dateText",
    // "milestoneText", "thresholdText".
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    struct Dependencies {
        std::function<QDateTime()> now;        // the day a share names
        std::function<Pasteboard&()> pasteboard; // where "复制" puts the text
        std::function<bool(const QUrl&)> openUrl; // the mail; false when nothing took the address
        static Dependencies standard();
    };

    AchievementJourneyViewModel(AchievementProgress progress, Dependencies dependencies, QObject* parent = nullptr);

    QString currentTitle() const;
    QString totalText() const;
    double progressRatio() const { return m_progress.progressRatio; }
    QString nextLevelText() const;
    bool canShare() const { return m_progress.currentLevel.has_value(); }
    // The current level's sentence; empty without a level.
    QString milestoneText() const;
    QVariantList rows() const;

    // Builds the share text for today and offers the choices (sharePickerRequested), or opens the
    // mail at once without a focused window. Nothing without a current level.
    Q_INVOKABLE void share();
    // The two choices, for the text share() built. A mail that does not open leaves the text on
    // the pasteboard and says so (mailUnavailable).
    Q_INVOKABLE void copyShareText();
    Q_INVOKABLE void mailShareText();

    const AchievementProgress& progress() const { return m_progress; }

Q_SIGNALS:
    void sharePickerRequested();
    void mailUnavailable();

private:
    const AchievementProgress m_progress;
    const Dependencies m_dependencies;
    QString m_shareText;
};
