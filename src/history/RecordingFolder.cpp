/*
 * Decides which files count as recordings by resolving paths on disk and comparing their parent
 * folders. Files already in the recordings folder are judged by place alone, files to be moved in
 * by place and name.
 */
#include "RecordingFolder.h"

#include "platform/store/PrivateFolder.h"
#include "util/FileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kUuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

bool hasRecordingName(const QString& name)
{
    // The UUIDs must be in upper case. An upload may have nothing after its dot, and the option
    // lets a name contain line breaks.
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]+)?\\.m4a|%1_.+|upload_%1\\..*)$")
                                                .arg(kUuid),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(name).hasMatch();
}

QString resolvedFolder(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

RecordingFolder::RecordingFolder(QString documentsFolder) : m_documentsFolder(std::move(documentsFolder)) {}

QString RecordingFolder::path() const
{
    return FileUtils::longAudioDirectory(m_documentsFolder);
}

void RecordingFolder::makePrivate() const
{
    PrivateFolder::tightenFiles(path());
}

std::optional<QString> RecordingFolder::ownedFile(const QString& path) const
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    const QFileInfo file(resolved);
    const QString folder = resolvedFolder(this->path());
    // A missing folder resolves to empty text, which must not count as a match. A file in a
    // subfolder fails the last test.
    if (!file.isFile() || folder.isEmpty() || file.absolutePath() != folder)
        return std::nullopt;
    return resolved;
}

bool RecordingFolder::mayMoveIn(const QString& path) const
{
    const QFileInfo file(path);
    // The link test is needed besides isFile, which follows links and would accept one to a
    // regular file.
    if (file.isSymLink() || !file.isFile() || !hasRecordingName(file.fileName()))
        return false;
    const QString parent = resolvedFolder(file.absolutePath());
    return !parent.isEmpty()
        && (parent == resolvedFolder(m_documentsFolder) || parent == resolvedFolder(QDir::tempPath()));
}
