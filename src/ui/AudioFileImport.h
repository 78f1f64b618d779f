#pragma once

#include "history/LongRecordingManager.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// An audio file the user picked on the history page, turned into a new long-recording session:
// copied into the recordings folder, measured, listed and uploaded. Only a regular file of at most
// AudioFileLimit::kMaximumBytes is taken. Nothing of a failed import is left but the printed lines
// and the alert. Main thread only; blocks while it copies and measures.
class AudioFileImport {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Options {
        LongRecordingManager* manager = nullptr; // held weakly
        Clock clock;
        // A modal alert (title, message), shown after the call returns.
        std::function<void(const QString& title, const QString& message)> alert;
        std::function<void(const QString& line)> print;
    };

    explicit AudioFileImport(Options options);

    // The picker's choice: nothing, or files of which the first is imported.
    void handleFileImport(const QList<QUrl>& files);
    // A copy of the opened file, named sourceName, in the recordings folder as "<UUID>_<name>"
    // (the name shortened to fit the file-name limit, its extension kept), or none.
    std::optional<QString> copyAudioFileToDocuments(QFile& source, const QString& sourceName);
    // The length in seconds; 0 when the file does not read as audio or its length is no number.
    double getAudioDuration(const QString& path);

private:
    void print(const QString& text) const;

    Options m_options;
    QPointer<LongRecordingManager> m_manager;
};
