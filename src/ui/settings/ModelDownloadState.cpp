/*
 * Keeps the state of a single running download and carries the manager's reports to the main
 * queue. start raises the running flag and hands the manager two callbacks; neither touches the
 * state directly, each posts a main-queue turn that does. Progress reports end in setProgress, and
 * the result ends in finish, which clears the state and then announces the outcome.
 */
#include "ModelDownloadState.h"

#include "base/Dispatch.h"
#include "localASR/ModelDownloadManager.h"
#include "util/Logger.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

ModelDownloadState& ModelDownloadState::shared()
{
    // Created on the first call and never deleted, so the reference stays valid until the process
    // ends.
    static ModelDownloadState* state = new ModelDownloadState(ModelDownloadManager::shared());
    return *state;
}

ModelDownloadState::ModelDownloadState(ModelDownloadManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager)
{
}

int ModelDownloadState::downloadPercent() const
{
    return percent(m_downloadProgress);
}

double ModelDownloadState::shownFraction(double fraction)
{
    // The finite check comes first because clamp would pass NaN through. Infinity also gives 0,
    // not 1, while 1.7 gives 1.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

int ModelDownloadState::percent(double shownFraction)
{
    // A fraction such as 0.29 times 100 lands a hair below its whole number (28.999…); the margin
    // lifts it back without rounding up any fraction a download can report (0.999 stays 99).
    return int(std::floor(shownFraction * 100.0 + 1e-9));
}

void ModelDownloadState::start(const AvailableModel& model)
{
    if (m_isDownloading) {
        VLOG_WARNING(QStringLiteral("[Settings] 已有下载任务进行中"));
        return;
    }
    VLOG_INFO(QStringLiteral("[Settings] 开始下载模型: ") + model.name);
    // Raised before the signal and the manager call, so a start made from a connected slot is
    // already refused.
    m_isDownloading = true;
    Q_EMIT isDownloadingChanged();
    setProgress(0);

    QPointer<ModelDownloadState> guard(this);
    m_manager.downloadModel(
        model,
        [guard](double fraction) {
            Dispatch::mainAsync([guard, fraction] {
                // The guard is tested here, in the main-queue turn, because the object may be gone
                // by the time the turn runs.
                if (!guard)
                    return;
                guard->setProgress(fraction);
                VLOG_INFO(QStringLiteral("[Settings] 下载进度: %1%").arg(guard->downloadPercent()));
            });
        },
        [guard](const Result<QString>& result) {
            Dispatch::mainAsync([guard, result] {
                if (!guard)
                    return;
                if (result.ok()) {
                    VLOG_INFO(QStringLiteral("[Settings] ✅ 模型下载成功: ") + result.value());
                    guard->finish(true, result.value());
                } else {
                    VLOG_ERROR(QStringLiteral("[Settings] ❌ 模型下载失败: ") + result.error().localizedDescription());
                    guard->finish(false, result.error().localizedDescription());
                }
            });
        });
}

void ModelDownloadState::setProgress(double fraction)
{
    const double shown = shownFraction(fraction);
    // An unchanged value emits nothing: the reset in start is silent when finish has already left
    // 0.
    if (shown == m_downloadProgress)
        return;
    m_downloadProgress = shown;
    Q_EMIT downloadProgressChanged();
}

void ModelDownloadState::finish(bool succeeded, const QString& detail)
{
    // The flag and the progress are reset before finished is emitted, so a slot may start the next
    // download at once and its state is not wiped afterwards.
    m_isDownloading = false;
    Q_EMIT isDownloadingChanged();
    setProgress(0);
    Q_EMIT finished(succeeded, detail);
}
