#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The latest texts that applications reported inserted, by the application's bus name, each
// counted by a mark in one stream, so that a question can take those since a given point.
// Only the latest 64 insertions are kept. Not thread-safe.
class InsertionRecord {
public:
    // A point in the stream of insertions, from which they count.
    using Mark = quint64;

    Mark mark() const { return m_last; }
    void note(const QByteArray& application, const QString& text);
    // Whether the insertions the application has reported since the mark, taken together, hold the
    // text (a toolkit may insert a long one in pieces).
    bool hasShown(const QByteArray& application, Mark since, const QString& text) const;

private:
    struct Insertion {
        Mark mark = 0;
        QByteArray application;
        QString text;
    };
    QList<Insertion> m_insertions; // oldest first
    Mark m_last = 0;
};
