#pragma once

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

    struct Loaded {
        QList<LongRecordingSession> sessions;
        bool changed = false; // sessions were dropped or marked failed: the caller saves
    };

    static constexpr const char* FileName = "vorlin_long_recordings.json";
    // Far beyond any list of pending recordings; a larger journal is set aside unread.
    static constexpr qint64 kMaximumBytes = 16 * 1024 * 1024;

    // The journal of the documents folder; folder is not owned and outlives the journal.
    LongRecordingJournal(QString documentsFolder, const RecordingFolder& folder, Clock clock,
                         std::function<void(const QString& line)> print);

    QString path() const;

    // The sessions still pending; an interrupted upload comes back as uploadFailed, a recording
    // that never stopped as localSaved with the length its file plays for, or as failed (never
    // uploaded, its file kept) when the file does not play. An uploaded session's file is deleted
    // unless a session that stays names it too.
    Loaded load();
    void save(const QList<LongRecordingSession>& sessions);

private:
    // A recording listed at its start whose file is there: saved with the length that decodes, or
    // failed when none does.
    LongRecordingSession recovered(LongRecordingSession session, const QString& file) const;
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
