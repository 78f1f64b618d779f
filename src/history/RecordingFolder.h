#pragma once

#include <QString>

#include <optional>

// The recordings folder "long_audio" of a documents folder, and which files the long-recording
// journal may touch. The journal is a file anyone can edit, so a path in it is only trusted when it
// names one of our recordings: nothing else of the user's is read, uploaded, moved or deleted.
// Touches only the file system: any thread.
class RecordingFolder {
public:
    explicit RecordingFolder(QString documentsFolder);

    // The folder's path; created (with its parents) when missing, mode 0700.
    QString path() const;
    // Tightens the folder to 0700 and the files in it to 0600, as files of earlier versions or
    // copied in by hand may be readable by everyone.
    void makePrivate() const;

    // The file's resolved path (symbolic links and ".." resolved) when that is a regular file
    // directly in the resolved recordings folder; none for any other path, a missing file included.
    std::optional<QString> ownedFile(const QString& path) const;

    // Whether a recording left in an old place may be moved into the folder: a regular file, not a
    // symbolic link, directly in the documents folder or the temporary folder, named as recordings
    // and uploads were named there ("<seconds>.m4a", "<UUID>_<name>", "upload_<UUID>.<ext>").
    bool mayMoveIn(const QString& path) const;

private:
    QString m_documentsFolder;
};
