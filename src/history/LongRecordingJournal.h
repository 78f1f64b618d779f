#pragma once

#include "base/Result.h"
#include "history/LongRecordingSession.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class RecordingFolder;

// The journal of the long recordings that have not reached the server: reads it at launch (moving
// old recordings into the recordings folder, dropping what is uploaded or gone, saving what was
// still recording when the application ended) and writes the whole list back, atomically. A
// journal that does not read (not JSON, not a regular file, larger than kMaximumBytes) is set
// aside under a new name; one that can be neither read nor moved aside is never overwritten this
// run. Every line goes to print. Touches only the file system; used from one thread.
class LongRecordingJournal {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // A recording that never stopped whose length only decoding its file tells.
    struct Unmeasured {
        QString id;
        QString file; // resolved, in the recordings folder
    };

    struct Loaded {
        QList<LongRecordingSession> sessions;
        bool changed = false; // sessions were dropped or marked failed: the caller saves
        // Listed as recording until recovered() is given their length.
        QList<Unmeasured> unmeasured;
    };

    static constexpr const char* FileName = "vorlin_long_recordings.json";
    // Far beyond any list of pending recordings; a larger journal is set aside unread.
    static constexpr qint64 kMaximumBytes = 16 * 1024 * 1024;

    // The journal of the documents folder; folder is not owned and outlives the journal.
    LongRecordingJournal(QString documentsFolder, const RecordingFolder& folder, Clock clock,
                         std::function<void(const QString& line)> print);

    QString path() const;

    // The sessions still pending; an interrupted upload comes back as uploadFailed. A recording
    // that never stopped comes back recovered() when its file's bytes tell its length (uncompressed
    // audio, or a file that does not open as audio); else it stays a recording, in unmeasured, for
    // the caller to decode off the main thread. An uploaded session's file is deleted unless a
    // session that stays names it too.
    Loaded load();
    void save(const QList<LongRecordingSession>& sessions);

    // A recording that never stopped, given the length its file plays for: localSaved with it,
    // or failed (never uploaded, its file kept) when the file does not play.
    LongRecordingSession recovered(LongRecordingSession session, const Result<double>& seconds) const;

private:
    void setAsideUnreadable(const QString& description);
    // Moves or repoints files outside the recordings folder into it.
    QList<LongRecordingSession> migrateAudioFiles(QList<LongRecordingSession> sessions) const;

    QString m_documentsFolder;
    QString m_path;
    const RecordingFolder& m_folder;
    Clock m_clock;
    std::function<void(const QString& line)> m_print;
    // Why the journal may not be written this run: it could not be read nor moved aside.
    std::optional<QString> m_protected;
};
