#pragma once

#include "base/Result.h"
#include "localASR/AvailableModel.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// Installs one catalogued model: creates its install folder, fetches its files one after the
// other, and when all are in place stores the model file's path under
// "/vorlin/local_asr/model_path", so the next model load uses it.
//
// Safe forms: addresses must be https (http only to a loopback host), also after redirects; a
// reply must have a 2xx status; every file must have its "sha256" in the catalogue (a model with
// a file without one is refused); each file is written to a temporary file and renamed into
// place only when complete and its digest matches; a transfer that runs well past the file's
// catalogued size is stopped; file names must be plain names and the install folder must lie
// inside the models root.
//
// Main thread only: the calls, the progress reports and the completions all run there. One
// download at a time; a second one is refused at once with downloadInProgress.
class ModelDownloadManager {
public:
    using Progress = std::function<void(double fraction)>; // 0 … 1
    using Completion = std::function<void(const Result<QString>& modelFilePath)>;

    static ModelDownloadManager& shared();
    ModelDownloadManager();
    ~ModelDownloadManager();

    // The completion runs exactly once: at once for a refused or impossible download, else
    // when the download has ended. Destroying the manager ends a running download (its partial
    // file is removed) without calling back.
    void downloadModel(const AvailableModel& model, Progress progress, Completion completion);
    bool isDownloading() const { return m_busy; }

private:
    void downloadNextFile();
    void fileFinished();
    void downloadCompleted();
    // The file being fetched (valid while one is).
    const ModelFile& currentFile() const;
    // Hashes and writes the next bytes of the file, or stops the transfer once they pass the
    // file's limit.
    void receive(const QByteArray& chunk);
    // Aborts the running transfer; fileFinished then fails with downloadFailed(reason).
    void stopTransfer(const QString& reason);
    void fail(const Error& error, const QString& logPrefix);
    // Ends with downloadFailed(detail), logged once with the "下载失败: " prefix.
    void failDownload(const QString& detail);
    void finish(const Result<QString>& result);
    void resetState();

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<AvailableModel> m_currentModel;
    Progress m_progressHandler;
    Completion m_completionHandler;
    QStringList m_downloadedFiles;
    qint64 m_totalFiles = 0;
    bool m_busy = false;
    QPointer<QNetworkReply> m_reply;     // the file being fetched
    std::unique_ptr<QSaveFile> m_file;   // its temporary file, renamed into place when complete
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_receivedBytes = 0; // of the file being fetched
    QString m_stopReason;       // why its transfer was stopped, if it was
};
