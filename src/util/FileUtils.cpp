/*
 * Locates the recordings folder and picks the newest recording in it. The search gets its path
 * from longAudioDirectory(), so it also creates the folder when that is missing. It first collects
 * the candidates with their times, then compares them; file system failures arrive as error codes,
 * not exceptions.
 */
#include "FileUtils.h"

#include "platform/store/AppPaths.h"
#include "platform/store/PrivateFolder.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

QString FileUtils::longAudioDirectory()
{
    return longAudioDirectory(AppPaths::documents());
}

QString FileUtils::longAudioDirectory(const QString& documentsFolder)
{
    const QString path = documentsFolder + QStringLiteral("/long_audio");
    PrivateFolder::ensure(path);
    return path;
}

std::optional<QString> FileUtils::getLatestAudioFile()
{
    const fs::path folder(QFile::encodeName(longAudioDirectory()).toStdString());

    struct Candidate {
        fs::path path;
        std::optional<fs::file_time_type> modified; // read once; unreadable sorts last
    };
    std::vector<Candidate> candidates;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A failed increment also ends the iteration, so the error is looked at again after the loop:
    // a listing that broke off gives nothing, not the newest of a part.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        // The match is case-sensitive, and a file named just ".m4a" has no extension by this rule.
        if (path.extension() != ".m4a")
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::error_code timeError;
        const auto modified = fs::last_write_time(path, timeError);
        if (timeError) {
            VLOG_ERROR(QStringLiteral("排序文件时出错: ") + QString::fromStdString(timeError.message()));
            candidates.push_back({path, std::nullopt});
        } else {
            candidates.push_back({path, modified});
        }
    }
    if (error) {
        VLOG_ERROR(QStringLiteral("获取录音文件失败: ") + QString::fromStdString(error.message()));
        return std::nullopt;
    }

    const auto newest = std::min_element(candidates.begin(), candidates.end(),
                                         [](const Candidate& a, const Candidate& b) {
                                             // The order is "newer first", so the minimum is the
                                             // newest file. An undated file never comes before
                                             // another, which keeps the order strict: times 10,
                                             // none, 30 give 30, and an undated file wins only
                                             // when no file has a time.
                                             if (!b.modified)
                                                 return a.modified.has_value();
                                             return a.modified && *a.modified > *b.modified;
                                         });
    if (newest == candidates.end())
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(newest->path.string()));
}
