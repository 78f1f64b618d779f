#pragma once

#include "history/LongRecordingManager.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class SerialQueue;

// An audio file the user picked on the history page, turned into a new long-recording session:
// copied into the recordings folder, measured, listed and uploaded. Only a regular file of at most
// AudioFileLimit::kMaximumBytes is taken. Nothing of a failed import is left but the printed lines
// and the alert.
//
// Main thread only. The copy and the measurement run on a worker queue (a file of 200 MB takes a
// while, and the main thread reads the hot keys); isImporting is true meanwhile, and the outcome
// comes back on the main thread. An import whose owner goes first is abandoned: its copy is
// removed and nothing is listed.
class AudioFileImport : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Options {
        LongRecordingManager* manager = nullptr; // held weakly
        Clock clock;
        // A modal alert (title, message), shown after the call returns.
        std::function<void(const QString& title, const QString& message)> alert;
        std::function<void(const QString& line)> print;
        SerialQueue* worker = nullptr; // not owned; none: the process's import queue
    };

    explicit AudioFileImport(Options options, QObject* parent = nullptr);
    ~AudioFileImport() override;

    bool isImporting() const { return m_isImporting; }

    // The picker's choice: nothing, or files of which the first is imported. A choice made while
    // an import runs is refused with a line.
    void handleFileImport(const QList<QUrl>& files);
    // A copy of the opened file, named sourceName, in the folder as "<UUID>_<name>" (the name
    // shortened to fit the file-name limit, its extension kept); none, with *error saying why,
    // when it fails or is stopped. Any thread.
    static std::optional<QString> copyAudioFileToDocuments(QFile& source, const QString& sourceName, const QString& folder,
                                                           std::stop_token stop, QString* error);
    // The length in seconds, or why the file does not read as audio; a length that is no number
    // counts as unreadable. Any thread.
    static Result<double, QString> getAudioDuration(const QString& path);

Q_SIGNALS:
    void isImportingChanged();

private:
    struct Outcome;

    void print(const QString& text) const;
    void setImporting(bool value);
    void finish(const Outcome& outcome);

    Options m_options;
    QPointer<LongRecordingManager> m_manager;
    bool m_isImporting = false;
    std::stop_source m_stop; // asked to stop when the owner goes
};
