#pragma once

#include <QString>

#include <optional>

// The recordings folder "long_audio" in the documents folder. Touches only the file system and
// keeps no state: any thread.
class FileUtils {
public:
    FileUtils() = delete;

    // The folder's path; creates it (with its parents) when nothing exists there, and makes it the
    // owner's alone (0700): recordings hold what the user said. A failure to create it is not
    // reported: the next listing fails instead.
    static QString longAudioDirectory();
    // The same folder in another documents folder.
    static QString longAudioDirectory(const QString& documentsFolder);

    // The newest recording: a regular file directly in the folder whose extension is exactly
    // "m4a" (hidden ones included), by modification time; the first listed wins a tie. Nothing
    // when there is none or the folder cannot be listed (logged).
    static std::optional<QString> getLatestAudioFile();
};
