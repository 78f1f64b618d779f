#pragma once

#include "localASR/AvailableModel.h"

#include <QObject>
#include <QString>

class ModelDownloadManager;

// The one model download of the application as every settings page shows it: whether it runs
// and how far it is. Pages come and go while a download runs; this state stays, so a page made
// mid-download shows the running progress and the log lines are written once.
//
// Main thread only. The manager's reports (which may come before downloadModel returns) are
// applied on a later turn of the main queue.
class ModelDownloadState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(int downloadPercent READ downloadPercent NOTIFY downloadProgressChanged)

public:
    // Over the shared download manager; created on first use.
    static ModelDownloadState& shared();

    explicit ModelDownloadState(ModelDownloadManager& manager, QObject* parent = nullptr);

    bool isDownloading() const { return m_isDownloading; }
    // 0 … 1: the manager's last report, clamped, a non-finite one as 0.
    double downloadProgress() const { return m_downloadProgress; }
    // The whole percent, never rounded up (0.999 is 99).
    int downloadPercent() const;

    // Starts the download unless one runs (then only a WARNING line).
    void start(const AvailableModel& model);

    // A report as shown: clamped to 0 … 1, a non-finite one as 0.
    static double shownFraction(double fraction);
    // The whole percent of a shown fraction, cut toward zero (0.29 is 29, 0.999 is 99).
    static int percent(double shownFraction);

Q_SIGNALS:
    void isDownloadingChanged();
    void downloadProgressChanged();
    // The download ended: detail is the model file's path on success, else the error's text.
    void finished(bool succeeded, const QString& detail);

private:
    void setProgress(double fraction);
    void finish(bool succeeded, const QString& detail);

    ModelDownloadManager& m_manager;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
};
