/*
 * Fetches the files of one model strictly one after another, checks each and then records the
 * model's path in the settings. downloadModel validates the request and stores it. From there the
 * chain is driven by the reply's signals: downloadNextFile starts a transfer, receive takes its
 * bytes, and fileFinished judges it and calls downloadNextFile again until downloadCompleted runs.
 * The number of names in m_downloadedFiles is also the index of the current file. Once a download
 * has started, its endings, good or bad, go through finish, which clears the state before it calls
 * the completion.
 */
#include "ModelDownloadManager.h"

#include "localASR/ModelDownloadError.h"
#include "localASR/ModelPathManager.h"
#include "util/Logger.h"
#include "util/Loopback.h"
#include "util/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TransferTimeoutMs = 300 * 1000; // without data

// https anywhere; plain http only to this machine.
bool isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopback(url.host()));
}

// The name is appended to the install folder with a slash, so a separator or ".." in it could lead
// out of that folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Both paths are made absolute and cleaned first, so "models/../x" is compared as "x". The added
// slash keeps a sibling such as "/a/models2" from passing as inside "/a/models", and it also means
// the root itself does not count as inside.
bool isInside(const QString& folder, const QString& root)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    return clean.startsWith(cleanRoot + QLatin1Char('/'));
}

// A file may run past its catalogued size (a rounded figure for display) by a quarter and 1 MiB;
// a transfer beyond that is stopped rather than filling the disk.
qint64 byteLimit(const ModelFile& file)
{
    // For a declared size of 100 the limit is 100 × 1.25 + 1 = 126 MiB, or 132120576 bytes. A size
    // of 0 still allows 1 MiB.
    constexpr double MiB = 1024.0 * 1024.0;
    // NaN and infinity count as 0, and the upper clamp keeps the product near 1.3e18, within the
    // range of qint64, so the cast below cannot overflow.
    const double declared = std::isfinite(file.sizeMb) ? std::clamp(file.sizeMb, 0.0, 1e12) : 0.0;
    return qint64(declared * MiB * 1.25 + MiB);
}

QString tooLargeText(const QString& fileName)
{
    return QStringLiteral("文件大小超出声明: ") + fileName;
}

// Shared by the failures to create the folder and to open, write or commit a file, so they can be
// told from download errors by their domain.
Error fileError(const QString& detail)
{
    return Error{.domain = QStringLiteral("ModelDownloadFile"), .code = 1, .description = detail};
}

// Why a redirect was refused, naming the target's scheme and host only (its path and query may
// carry a signature).
QString refusedRedirectText(const QUrl& target)
{
    if (!target.isValid() || target.host().isEmpty())
        return QStringLiteral("已拒绝重定向: 目标地址无效");
    return QStringLiteral("已拒绝重定向: 目标 ") + target.scheme() + QStringLiteral("://") + target.host()
           + QStringLiteral(" 不是 HTTPS 地址");
}

} // namespace

ModelDownloadManager& ModelDownloadManager::shared()
{
    // Never destroyed: the network stack must not be torn down after the application object.
    static ModelDownloadManager* const manager = new ModelDownloadManager();
    return *manager;
}

// The network object also serves as the context of the signal connections and of the queued final
// call. When it is destroyed they are dropped, so no lambda runs with a dangling this.
ModelDownloadManager::ModelDownloadManager() : m_network(std::make_unique<QNetworkAccessManager>()) {}

ModelDownloadManager::~ModelDownloadManager()
{
    // Ends a running transfer without calling back into a caller that is going away.
    resetState();
}

// All checks of folder, names and digests run before any member is changed, so a refused request
// leaves nothing to undo. The addresses are checked later, each when its file's turn comes.
void ModelDownloadManager::downloadModel(const AvailableModel& model, Progress progress, Completion completion)
{
    // Must come first: the handlers and model of the running download would otherwise be
    // overwritten.
    if (m_busy) {
        completion(ModelDownloadError::downloadInProgress());
        return;
    }
    VLOG_INFO(QStringLiteral("[ModelDownload] 开始下载模型: ") + model.name);

    const QString folder = model.expandedInstallPath();
    if (!isInside(folder, ModelPathManager::modelsRootDirectory())) {
        VLOG_ERROR(QStringLiteral("[ModelDownload] 安装目录不在模型根目录内: ") + folder);
        completion(ModelDownloadError::downloadFailed(QStringLiteral("安装目录无效: ") + model.installPath));
        return;
    }
    for (const ModelFile& file : model.files) {
        // Every file is checked against its catalogued digest: without one nothing is fetched.
        const QString refusal = !isPlainFileName(file.name) ? QStringLiteral("文件名无效: ")
                                : file.sha256.isEmpty()     ? QStringLiteral("文件缺少校验值: ")
                                                            : QString();
        if (!refusal.isEmpty()) {
            VLOG_ERROR(QStringLiteral("[ModelDownload] ") + refusal + file.name);
            completion(ModelDownloadError::downloadFailed(refusal + file.name));
            return;
        }
    }

    // The model is copied, so the caller's object need not outlive this call.
    m_currentModel = model;
    m_progressHandler = std::move(progress);
    m_completionHandler = std::move(completion);
    m_downloadedFiles.clear();
    m_totalFiles = qint64(model.files.size());

    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        const Error error = fileError(QStringLiteral("无法创建文件夹: ") + folder);
        VLOG_ERROR(QStringLiteral("[ModelDownload] 创建目录失败: ") + error.description);
        // resetState clears the stored handler, so it is moved out first. It runs last because it
        // may start another download.
        Completion handler = std::move(m_completionHandler);
        resetState();
        handler(error);
        return;
    }
    VLOG_INFO(QStringLiteral("[ModelDownload] 创建目录: ") + folder);
    // Set before the first file is started, because downloadNextFile can fail and reset the state
    // before it returns. Setting it afterwards would leave the manager busy for good.
    m_busy = true;
    downloadNextFile();
}

void ModelDownloadManager::downloadNextFile()
{
    if (!m_currentModel)
        return;
    // With one of three files done the index is 1, which picks the second file and is logged as
    // 2/3. A model without files goes straight to downloadCompleted.
    const qint64 index = m_downloadedFiles.size();
    if (index >= m_totalFiles) {
        downloadCompleted();
        return;
    }
    const ModelFile& file = m_currentModel->files[size_t(index)];
    VLOG_INFO(QStringLiteral("[ModelDownload] 下载文件: %1 (%2/%3)")
                  .arg(file.name, QString::number(index + 1), QString::number(m_totalFiles)));

    // Strict parsing makes a malformed address invalid instead of letting Qt repair it, so the
    // address that is checked is the one written in the catalogue.
    const QUrl url(file.url, QUrl::StrictMode);
    if (!isAllowedAddress(url)) {
        finish(ModelDownloadError::invalidURL(file.url));
        return;
    }
    const QString destination = m_currentModel->expandedInstallPath() + QLatin1Char('/') + file.name;
    // A file already present under this name stays untouched until commit replaces it.
    m_file = std::make_unique<QSaveFile>(destination);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(fileError(m_file->errorString()), QStringLiteral("[ModelDownload] ❌ 文件保存失败: "));
        return;
    }
    // These three belong to a single file. Without the reset the second file's digest would also
    // cover the bytes of the first, and its size would start from the first one's count.
    m_hash.reset();
    m_receivedBytes = 0;
    m_stopReason.clear();

    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    // With this policy a redirect waits until redirectAllowed is emitted, which gives the handler
    // below the chance to check every hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // The handlers compare their own reply with this pointer, so signals from a reply that has
    // been let go are ignored.
    m_reply = reply;
    QObject::connect(reply, &QNetworkReply::redirected, m_network.get(), [this, reply](const QUrl& target) {
        if (reply != m_reply)
            return;
        if (isAllowedAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            stopTransfer(refusedRedirectText(target) + QStringLiteral(" (") + currentFile().name + QLatin1Char(')'));
    });
    // A length announced beyond the limit stops the transfer before its body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, m_network.get(), [this, reply] {
        // A server may announce no length at all. The limit is then enforced by receive, which
        // counts the bytes that really arrive.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply == m_reply && announced.isValid() && announced.toLongLong() > byteLimit(currentFile()))
            stopTransfer(tooLargeText(currentFile().name));
    });
    QObject::connect(reply, &QIODevice::readyRead, m_network.get(), [this, reply] {
        if (reply == m_reply && m_file && m_stopReason.isEmpty())
            receive(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, m_network.get(), [this, reply](qint64 received, qint64 total) {
        // Without a known total no fraction can be formed, and progress then moves only when a
        // whole file is finished.
        if (reply != m_reply || total < 1 || !m_progressHandler)
            return;
        const double fileFraction = std::min(1.0, double(received) / double(total));
        // With one of four files done and the second half received, this reports (1 + 0.5) / 4 =
        // 0.375.
        m_progressHandler(std::min(1.0, (double(m_downloadedFiles.size()) + fileFraction) / double(m_totalFiles)));
    });
    // Emitted after success, failure and abort alike. The reply is released with deleteLater
    // because it is still emitting this signal, and that happens even when resetState has already
    // let go of it.
    QObject::connect(reply, &QNetworkReply::finished, m_network.get(), [this, reply] {
        reply->deleteLater();
        if (reply == m_reply)
            fileFinished();
    });
}

// Checks the outcome from the most specific cause to the most general, so the caller gets the real
// reason: a stop of our own, the HTTP status, a write error, and then the network error that an
// abort also leaves behind.
void ModelDownloadManager::fileFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared first, so that neither receive below nor resetState aborts a reply that has already
    // finished.
    m_reply = nullptr;
    const ModelFile& file = currentFile();
    if (!m_stopReason.isEmpty()) {
        failDownload(m_stopReason);
        return;
    }
    // The status is missing when no HTTP response arrived, for instance after a failed connection.
    // Such a case falls through to the reply's own error below.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        failDownload(QStringLiteral("HTTP ") + QString::number(status.toInt()) + QStringLiteral(" (") + file.name
                     + QLatin1Char(')'));
        return;
    }
    // A failed write aborted the transfer: the write error is the reason, not the abort.
    if (m_file->error() != QFileDevice::NoError) {
        fail(fileError(m_file->errorString()), QStringLiteral("[ModelDownload] ❌ 文件保存失败: "));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(Error{.domain = QStringLiteral("QNetworkReply"), .code = int(reply->error()),
                   .description = reply->errorString()},
             QStringLiteral("[ModelDownload] ❌ 下载失败: "));
        return;
    }
    // Takes what is still buffered since the last readyRead; it must be hashed before the digest
    // is compared. Going over the limit here only records the reason, which is why that is tested
    // once more.
    receive(reply->readAll());
    if (!m_stopReason.isEmpty()) {
        failDownload(m_stopReason);
        return;
    }
    // toHex yields lowercase digits and the comparison is exact, so the catalogue must give its
    // digests in lowercase.
    if (m_hash.result().toHex() != file.sha256.toLatin1()) {
        failDownload(QStringLiteral("文件校验失败: ") + file.name);
        return;
    }
    // QSaveFile remembers an earlier write error and then refuses to commit, which also covers a
    // short write of the last bytes taken above.
    if (!m_file->commit()) {
        fail(fileError(m_file->errorString()), QStringLiteral("[ModelDownload] ❌ 文件保存失败: "));
        return;
    }
    m_file.reset();
    VLOG_INFO(QStringLiteral("[ModelDownload] ✅ 文件保存成功: ") + file.name);
    // Moves currentFile on to the next entry, so it has to follow the commit and precede the
    // progress report and the next start.
    m_downloadedFiles << file.name;
    if (m_progressHandler)
        m_progressHandler(double(m_downloadedFiles.size()) / double(m_totalFiles));
    downloadNextFile();
}

void ModelDownloadManager::downloadCompleted()
{
    if (!m_currentModel)
        return;
    const QString folder = m_currentModel->expandedInstallPath();
    // Looks at the disk once more before the setting is changed, so a required file that has
    // vanished since its commit ends in an error.
    for (const ModelFile& file : m_currentModel->files) {
        if (file.required && !QFile::exists(folder + QLatin1Char('/') + file.name)) {
            failDownload(QStringLiteral("缺少文件: ") + file.name);
            return;
        }
    }
    QString modelFile = AvailableModel::existingModelFile(folder);
    if (modelFile.isEmpty())
        modelFile = folder + QStringLiteral("/model.onnx");
    VLOG_INFO(QStringLiteral("[ModelDownload] ✅ 模型下载完成: ") + modelFile);
    // Stored before the completion is called, so a caller that loads the model from there already
    // finds the new path.
    SettingsManager::set(SettingsStore::Value(modelFile), ModelPathManager::ModelPathKey);
    VLOG_INFO(QStringLiteral("[ModelDownload] 已设置模型路径到配置"));
    // Reported from the event loop, also when the model had no files to fetch; dropped if the
    // manager is gone by then.
    QMetaObject::invokeMethod(m_network.get(), [this, modelFile] { finish(modelFile); }, Qt::QueuedConnection);
}

// Needs a stored model and fewer finished files than the model has; after the last file is added
// the index is past the end.
const ModelFile& ModelDownloadManager::currentFile() const
{
    return m_currentModel->files[size_t(m_downloadedFiles.size())];
}

void ModelDownloadManager::receive(const QByteArray& chunk)
{
    m_receivedBytes += chunk.size();
    if (m_receivedBytes > byteLimit(currentFile())) {
        stopTransfer(tooLargeText(currentFile().name)); // nothing past the limit is written
        return;
    }
    // The digest and the file are fed the same chunks in the same order, so a matching digest
    // speaks for the bytes passed to the file.
    m_hash.addData(chunk);
    if (m_file->write(chunk) != chunk.size() && m_reply)
        m_reply->abort(); // fileFinished reports the write error
}

void ModelDownloadManager::stopTransfer(const QString& reason)
{
    // Recorded before the abort, because abort can emit finished before it returns and
    // fileFinished reads the reason.
    m_stopReason = reason;
    if (m_reply)
        m_reply->abort(); // fileFinished reports the reason
}

// For errors that keep their own domain, such as file and network ones; failDownload wraps a plain
// text instead.
void ModelDownloadManager::fail(const Error& error, const QString& logPrefix)
{
    VLOG_ERROR(logPrefix + error.description);
    finish(error);
}

void ModelDownloadManager::failDownload(const QString& detail)
{
    // The log line's prefix already says "下载失败: "; the error's description says it again.
    VLOG_ERROR(QStringLiteral("[ModelDownload] ❌ 下载失败: ") + detail);
    finish(ModelDownloadError::downloadFailed(detail));
}

void ModelDownloadManager::finish(const Result<QString>& result)
{
    // The handler is moved out and the state cleared before the call, so the completion finds the
    // manager idle and may start the next download itself.
    Completion handler = std::move(m_completionHandler);
    resetState();
    if (handler)
        handler(result);
}

void ModelDownloadManager::resetState()
{
    // The pointer is cleared before the abort, so the finished signal it causes only releases the
    // reply and does not enter fileFinished.
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->abort();
    }
    if (m_file) {
        m_file->cancelWriting(); // the partial file never takes the real name
        m_file.reset();
    }
    m_currentModel.reset();
    m_progressHandler = nullptr;
    m_completionHandler = nullptr;
    m_downloadedFiles.clear();
    m_totalFiles = 0;
    m_receivedBytes = 0;
    m_stopReason.clear();
    m_busy = false;
}
